-- What the boleto service's return flows write on the titles: the expenses the service
-- reports for a conciliated title (PagamentoValorOutrasDespesas).
ALTER TABLE kevra_fin.titulo_receber
    ADD COLUMN IF NOT EXISTS despesas numeric(15,2);
