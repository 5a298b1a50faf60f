-- KEVRA_FIN.ERROS_REMESSA_PLUGBOLETO: the failures the boleto service reported for the
-- items of a remittance, one row each. The service integration inserts without a column
-- list, so the column order is part of the table: id, remittance, text, date and time.
CREATE SEQUENCE kevra_fin.sq_erros_remessa_plugboleto;

CREATE TABLE kevra_fin.erros_remessa_plugboleto (
    id_erros_remessa_plugboleto  numeric(10,0) PRIMARY KEY,
    sequencial_remessa           numeric(10,0) NOT NULL REFERENCES kevra_fin.remessa ON DELETE CASCADE,
    erro                         varchar(4000),
    data_erro                    timestamp(0) NOT NULL
);
CREATE INDEX erros_remessa_plugboleto_remessa ON kevra_fin.erros_remessa_plugboleto (sequencial_remessa);
