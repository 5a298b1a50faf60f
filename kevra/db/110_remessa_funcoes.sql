-- The host's routines that the remittance rows call. What each returns is listed in
-- README.md; the module relies on nothing else of them. Every routine is deterministic:
-- the same rows give the same result.

-- KEVRA.SO_NUMERO: the digits of a text; NULL when it has none.
CREATE FUNCTION kevra.so_numero(p_texto text) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT NULLIF(regexp_replace(p_texto, '[^0-9]', '', 'g'), '')::varchar
$$;

-- A complement typed as a number in the host's format ("1.234,56"); NULL when it is not one.
CREATE FUNCTION kevra_fin.numero_complemento(p_texto varchar) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN trim(p_texto) ~ '^-?[0-9.]*[0-9](,[0-9]+)?$'
                THEN replace(replace(trim(p_texto), '.', ''), ',', '.')::numeric END
$$;

-- ---------------------------------------------------------------- check digits (PKG_REMESSA)

-- The rightmost p_largura digits of a text, zero-filled on the left.
CREATE FUNCTION pkg_remessa.digitos(p_texto text, p_largura integer) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT lpad(right(COALESCE(kevra.so_numero(p_texto), ''), p_largura), p_largura, '0')::varchar
$$;

-- Remainder by 11 of the digits weighted 2, 3 ... p_peso_maximo from the right, cyclically.
CREATE FUNCTION pkg_remessa.resto_modulo11(p_digitos varchar, p_peso_maximo integer) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    soma integer := 0;
    peso integer := 2;
BEGIN
    FOR i IN REVERSE length(p_digitos)..1 LOOP
        soma := soma + substr(p_digitos, i, 1)::integer * peso;
        peso := CASE WHEN peso >= p_peso_maximo THEN 2 ELSE peso + 1 END;
    END LOOP;
    RETURN soma % 11;
END;
$$;

-- Modulo 11 check digit, weights 2 to 9; 10 and 11 give 0.
CREATE FUNCTION pkg_remessa.dv_modulo11(p_digitos varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN r <= 1 THEN '0' ELSE (11 - r)::varchar END
      FROM (SELECT pkg_remessa.resto_modulo11(p_digitos, 9) AS r) x
$$;

-- Modulo 10 check digit, weights 2 and 1 from the right, products summed digit by digit.
CREATE FUNCTION pkg_remessa.dv_modulo10(p_digitos varchar) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    soma integer := 0;
    peso integer := 2;
    produto integer;
BEGIN
    FOR i IN REVERSE length(p_digitos)..1 LOOP
        produto := substr(p_digitos, i, 1)::integer * peso;
        soma := soma + produto / 10 + produto % 10;
        peso := 3 - peso;
    END LOOP;
    RETURN ((10 - soma % 10) % 10)::varchar;
END;
$$;

-- The number in p_largura digits followed by its modulo 11 digit.
CREATE FUNCTION pkg_remessa.numero_modulo11(p_numero varchar, p_largura integer) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL THEN n || pkg_remessa.dv_modulo11(n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, p_largura) AS n) x
$$;

-- Agency, wallet and number checked together (modulo 10): the number in 10 digits and its digit.
CREATE FUNCTION pkg_remessa.numero_agencia_carteira(p_agencia numeric, p_carteira varchar, p_numero varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL
                THEN n || pkg_remessa.dv_modulo10(pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_carteira, 3) || n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, 10) AS n) x
$$;

-- ---------------------------------------------------------------- bank numbers (PKG_REMESSA)

-- Bradesco: the number in 11 digits and the modulo 11 digit (weights 2 to 7) of wallet and
-- number, 'P' for remainder 1.
CREATE FUNCTION pkg_remessa.numero_titulo_bradesco(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NULL THEN NULL
                WHEN r = 0 THEN n || '0'
                WHEN r = 1 THEN n || 'P'
                ELSE n || (11 - r)::varchar END
      FROM (SELECT n, pkg_remessa.resto_modulo11(pkg_remessa.digitos(p_carteira, 2) || n, 7) AS r
              FROM (SELECT pkg_remessa.digitos(p_numero, 11) AS n) a) b
$$;

-- Funds and banks that register on the Bradesco layout number their titles as Bradesco does.
CREATE FUNCTION pkg_remessa.numero_titulo_qi_quata(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_titulo_bradesco(p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_uy3(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_titulo_bradesco(p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_finaxis(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_titulo_bradesco(p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_bmp(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_titulo_bradesco(p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_c6bank(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_titulo_bradesco(p_carteira, p_numero) $$;

-- Itaú: the number in 8 digits and the modulo 10 digit of agency, account, wallet and number.
CREATE FUNCTION pkg_remessa.numero_titulo_itau(p_agencia numeric, p_conta varchar, p_carteira varchar, p_numero varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL
                THEN n || pkg_remessa.dv_modulo10(pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_conta, 5)
                                                  || pkg_remessa.digitos(p_carteira, 3) || n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, 8) AS n) x
$$;

-- Banks that check agency, wallet and number together.
CREATE FUNCTION pkg_remessa.numero_titulo_industrial(p_agencia numeric, p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_agencia_carteira(p_agencia, p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_abc_brasil(p_agencia numeric, p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_agencia_carteira(p_agencia, p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_original(p_agencia numeric, p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_agencia_carteira(p_agencia, p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_fibra(p_agencia numeric, p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_agencia_carteira(p_agencia, p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_pine(p_agencia numeric, p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_agencia_carteira(p_agencia, p_carteira, p_numero) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_asa(p_agencia numeric, p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_agencia_carteira(p_agencia, p_carteira, p_numero) $$;

-- BicBanco: the number in 6 digits and the modulo 11 digit of agency and number.
CREATE FUNCTION pkg_remessa.numero_titulo_bicbanco(p_agencia numeric, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL
                THEN n || pkg_remessa.dv_modulo11(pkg_remessa.digitos(p_agencia::text, 4) || n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, 6) AS n) x
$$;

-- Banks that check the number alone (modulo 11), each with its width.
CREATE FUNCTION pkg_remessa.numero_titulo_santander(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 12) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_hsbc(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 10) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_unibanco(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 10) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_voiter(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 10) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_citibank(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_safra(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 8) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_banestes(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_modulo11(p_numero, 8) $$;

-- Banco do Brasil, by the length of the agreement: 7 or more, the number in 10 digits without
-- check digit; 6, in 5 digits and its digit; less, in 7 digits and its digit.
CREATE FUNCTION pkg_remessa.numero_titulo_brasil(p_numero varchar, p_tamanho_convenio numeric) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NULL THEN NULL
                WHEN p_tamanho_convenio >= 7 THEN pkg_remessa.digitos(p_numero, 10)
                WHEN p_tamanho_convenio = 6 THEN pkg_remessa.numero_modulo11(p_numero, 5)
                ELSE pkg_remessa.numero_modulo11(p_numero, 7) END
$$;

-- Caixa: wallet in 2 digits and number in 15; CobreBemX accounts also get the check digit.
CREATE FUNCTION pkg_remessa.numero_titulo_banco_cef(p_carteira varchar, p_numero varchar, p_utiliza_cobrebemx numeric)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NULL THEN NULL
                WHEN COALESCE(p_utiliza_cobrebemx, 0) <> 0 THEN n || pkg_remessa.dv_modulo11(n)
                ELSE n END
      FROM (SELECT pkg_remessa.digitos(p_carteira, 2) || pkg_remessa.digitos(p_numero, 15) AS n) x
$$;

-- Rural: the number in 7 digits and the modulo 11 digit of the company code and number.
CREATE FUNCTION pkg_remessa.numero_titulo_rural(p_identificacao varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL
                THEN n || pkg_remessa.dv_modulo11(pkg_remessa.digitos(p_identificacao, 6) || n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, 7) AS n) x
$$;

-- Sicredi: the number in 8 digits and the modulo 11 digit of agency, post, beneficiary and number.
CREATE FUNCTION pkg_remessa.numero_titulo_sicredi(p_agencia numeric, p_posto varchar, p_cedente varchar, p_numero varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL
                THEN n || pkg_remessa.dv_modulo11(pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_posto, 2)
                                                  || pkg_remessa.digitos(p_cedente, 5) || n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, 8) AS n) x
$$;

-- Sicoob: the number in 7 digits and the modulo 11 digit of agency, beneficiary and number.
CREATE FUNCTION pkg_remessa.numero_titulo_sicoob(p_agencia numeric, p_cedente varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NOT NULL
                THEN n || pkg_remessa.dv_modulo11(pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_cedente, 10) || n) END
      FROM (SELECT pkg_remessa.digitos(p_numero, 7) AS n) x
$$;

-- ---------------------------------------------------------------- other PKG_REMESSA routines

-- The beneficiary code as the bank's header wants it: digits only, in 20 digits for Bradesco
-- and the banks on its layout, in 16 for Caixa, otherwise as many as it has.
CREATE FUNCTION pkg_remessa.formata_codigo_cedente(p_banco numeric, p_codigo varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN kevra.so_numero(p_codigo) IS NULL THEN NULL
                WHEN p_banco IN (237, 633, 107, 229, 133) THEN pkg_remessa.digitos(p_codigo, 20)
                WHEN p_banco = 104 THEN pkg_remessa.digitos(p_codigo, 16)
                ELSE kevra.so_numero(p_codigo) END
$$;

-- The remittance date of the header: YYYYMMDD for Sicredi, DDMMYY for every other bank.
CREATE FUNCTION pkg_remessa.formata_data_remessa(p_banco numeric, p_data timestamp) RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_banco = 748 THEN to_char(p_data, 'YYYYMMDD') ELSE to_char(p_data, 'DDMMYY') END::varchar
$$;

-- The part of the title's value whose settlement was reversed (0 when none).
CREATE FUNCTION pkg_remessa.valor_estorno_parcial(p_titulo numeric) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT COALESCE(valor_estorno_parcial, 0) FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo
$$;

-- ---------------------------------------------------------------- instructions (KEVRA_FIN)

-- 1 when the instruction needs no record of its own in the remittance: it only updates the
-- title (ATUALIZA_TITULO = 1) and the same remittance registers the title (an instruction
-- whose OCORRENCIA_PLUGBOLETO is 99), which sends the title as it stands; else 0.
-- The bank's occurrence code, when given, does not change the answer.
CREATE FUNCTION kevra_fin.possue_instrucao_remessa(p_remessa numeric, p_titulo numeric, p_instrucao numeric,
                                                   p_codigo_instrucao_banco varchar DEFAULT NULL) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM kevra_fin.instrucao_cobranca ic
                              WHERE ic.codigo_instrucao_cobranca = p_instrucao
                                AND ic.atualiza_titulo = 1
                                AND ic.ocorrencia_plugboleto IS DISTINCT FROM 99)
                 AND EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo it
                               JOIN kevra_fin.instrucao_cobranca e ON e.codigo_instrucao_cobranca = it.codigo_instrucao_cobranca
                              WHERE it.sequencial_remessa = p_remessa
                                AND it.sequencial_titulo_receber = p_titulo
                                AND e.ocorrencia_plugboleto = 99)
                THEN 1 ELSE 0 END::numeric
$$;

-- 1 when the instruction is a rebate (CAMPO_MODIFICACAO 'A') and it is the title's only
-- instruction code in the remittance; else 0.
CREATE FUNCTION kevra_fin.apenas_instrucao_abatimento(p_remessa numeric, p_titulo numeric, p_instrucao numeric)
RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM kevra_fin.instrucao_cobranca ic
                              WHERE ic.codigo_instrucao_cobranca = p_instrucao AND ic.campo_modificacao = 'A')
                 AND NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo it
                                  WHERE it.sequencial_remessa = p_remessa
                                    AND it.sequencial_titulo_receber = p_titulo
                                    AND it.codigo_instrucao_cobranca <> p_instrucao)
                THEN 1 ELSE 0 END::numeric
$$;

-- The rebate a remittance row carries: for a rebate instruction (CAMPO_MODIFICACAO 'A') the
-- amount typed in its complement, for any other the title's ABATIMENTO; NULL when there is
-- none. The bank's occurrence code, when given, does not change the answer.
CREATE FUNCTION kevra_fin.valor_abatimento_remessa(p_remessa numeric, p_titulo numeric, p_instrucao_receber numeric,
                                                   p_instrucao numeric, p_codigo_instrucao_banco varchar DEFAULT NULL)
RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN ic.campo_modificacao = 'A' THEN kevra_fin.numero_complemento(it.complemento)
                ELSE t.abatimento END
      FROM kevra_fin.titulo_receber t
      LEFT JOIN kevra_fin.instrucao_titulo it ON it.sequencial_instrucao_receber = p_instrucao_receber
      LEFT JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = p_instrucao
     WHERE t.sequencial_titulo_receber = p_titulo
$$;

-- The title's installment as the database's number format writes it: a sign blank and two
-- digits (' 02'), taken from the digits after the last '-' of the title number, 1 when
-- there are none.
CREATE FUNCTION kevra_fin.parcela(p_titulo numeric) RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT to_char(CASE WHEN s ~ '^[0-9]{1,2}$' THEN s::numeric ELSE 1 END, '00')::varchar
      FROM (SELECT substring(numero_titulo FROM '[^-]*$') AS s
              FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo) x
$$;

-- PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA: 'REM' gives the bank's occurrence code of
-- a host instruction (at least two digits); 'RET' the host instruction of a bank occurrence
-- code (of those mapped to it, the lowest that generates no remittance, else the lowest);
-- NULL when there is no mapping.
CREATE FUNCTION pkg_instrucao_cobranca.troca_instrucao_cobranca(p_banco numeric, p_codigo numeric, p_tipo varchar)
RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE upper(p_tipo)
           WHEN 'REM' THEN
               (SELECT CASE WHEN length(trim(ib.codigo_instrucao)) < 2 THEN lpad(trim(ib.codigo_instrucao), 2, '0')
                            ELSE trim(ib.codigo_instrucao) END
                  FROM kevra_fin.instrucao_banco ib
                 WHERE ib.codigo_banco = p_banco AND ib.codigo_instrucao_cobranca = p_codigo)
           WHEN 'RET' THEN
               (SELECT ib.codigo_instrucao_cobranca::varchar
                  FROM kevra_fin.instrucao_banco ib
                  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = ib.codigo_instrucao_cobranca
                 WHERE ib.codigo_banco = p_banco
                   AND CASE WHEN trim(ib.codigo_instrucao) ~ '^[0-9]+$' THEN trim(ib.codigo_instrucao)::numeric END = p_codigo
                 ORDER BY COALESCE(ic.gera_remessa, 0) = 1, ib.codigo_instrucao_cobranca
                 LIMIT 1)
           END::varchar
$$;

-- PKG_TITULO_RECEBER.VALOR_ABERTO: value less rebate and amounts received, never below 0;
-- 0 for a written-off title.
CREATE FUNCTION pkg_titulo_receber.valor_aberto(p_titulo numeric) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN data_baixa IS NOT NULL THEN 0
                ELSE greatest(valor - COALESCE(abatimento, 0) - COALESCE(valor_recebido, 0), 0) END
      FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo
$$;
