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
        soma := soma + (ascii(substr(p_digitos, i, 1)) - 48) * peso;
        peso := CASE WHEN peso >= p_peso_maximo THEN 2 ELSE peso + 1 END;
    END LOOP;
    RETURN soma % 11;
END;
$$;

-- Modulo 11 check digit, weights 2 to 9; 10 and 11 give 0.
CREATE FUNCTION pkg_remessa.dv_modulo11(p_digitos varchar) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    r integer := pkg_remessa.resto_modulo11(p_digitos, 9);
BEGIN
    RETURN CASE WHEN r <= 1 THEN '0' ELSE (11 - r)::varchar END;
END;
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
        produto := (ascii(substr(p_digitos, i, 1)) - 48) * peso;
        soma := soma + produto / 10 + produto % 10;
        peso := 3 - peso;
    END LOOP;
    RETURN ((10 - soma % 10) % 10)::varchar;
END;
$$;

-- The number in p_largura digits followed by the check digit (modulo 10 or 11) of p_prefixo
-- and that number; NULL when there is no number.
CREATE FUNCTION pkg_remessa.numero_verificado(p_numero varchar, p_largura integer, p_prefixo varchar, p_modulo integer)
RETURNS varchar
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    n varchar := pkg_remessa.digitos(p_numero, p_largura);
BEGIN
    IF p_numero IS NULL THEN
        RETURN NULL;
    END IF;
    IF p_modulo = 10 THEN
        RETURN n || pkg_remessa.dv_modulo10(COALESCE(p_prefixo, '') || n);
    END IF;
    RETURN n || pkg_remessa.dv_modulo11(COALESCE(p_prefixo, '') || n);
END;
$$;

-- ---------------------------------------------------------------- bank numbers (PKG_REMESSA)

-- Bradesco: the number in 11 digits and the modulo 11 digit (weights 2 to 7) of wallet and
-- number, 'P' for remainder 1. Wallet and number always make 13 digits, so the weighted sum
-- is written out (weights 2 to 7 from the right, cyclically) instead of looping: the rows
-- of a remittance call this once or twice each.
CREATE FUNCTION pkg_remessa.numero_titulo_bradesco(p_carteira varchar, p_numero varchar) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    n varchar;
    s varchar;
    r integer;
BEGIN
    IF p_numero IS NULL THEN
        RETURN NULL;
    END IF;
    n := pkg_remessa.digitos(p_numero, 11);
    s := pkg_remessa.digitos(p_carteira, 2) || n;
    r := ((ascii(substr(s, 1, 1)) - 48) * 2 +
          (ascii(substr(s, 2, 1)) - 48) * 7 +
          (ascii(substr(s, 3, 1)) - 48) * 6 +
          (ascii(substr(s, 4, 1)) - 48) * 5 +
          (ascii(substr(s, 5, 1)) - 48) * 4 +
          (ascii(substr(s, 6, 1)) - 48) * 3 +
          (ascii(substr(s, 7, 1)) - 48) * 2 +
          (ascii(substr(s, 8, 1)) - 48) * 7 +
          (ascii(substr(s, 9, 1)) - 48) * 6 +
          (ascii(substr(s, 10, 1)) - 48) * 5 +
          (ascii(substr(s, 11, 1)) - 48) * 4 +
          (ascii(substr(s, 12, 1)) - 48) * 3 +
          (ascii(substr(s, 13, 1)) - 48) * 2) % 11;
    RETURN n || CASE r WHEN 0 THEN '0' WHEN 1 THEN 'P' ELSE (11 - r)::varchar END;
END;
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
    SELECT pkg_remessa.numero_verificado(p_numero, 8, pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_conta, 5)
                                                      || pkg_remessa.digitos(p_carteira, 3), 10)
$$;

-- Banks that check agency, wallet and number together (modulo 10), the number in 10 digits.
CREATE FUNCTION pkg_remessa.numero_agencia_carteira(p_agencia numeric, p_carteira varchar, p_numero varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pkg_remessa.numero_verificado(p_numero, 10, pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_carteira, 3), 10)
$$;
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
    SELECT pkg_remessa.numero_verificado(p_numero, 6, pkg_remessa.digitos(p_agencia::text, 4), 11)
$$;

-- Banks that check the number alone (modulo 11), each with its width.
CREATE FUNCTION pkg_remessa.numero_titulo_santander(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 12, NULL, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_hsbc(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 10, NULL, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_unibanco(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 10, NULL, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_voiter(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 10, NULL, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_citibank(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 11, NULL, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_safra(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 8, NULL, 11) $$;
CREATE FUNCTION pkg_remessa.numero_titulo_banestes(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pkg_remessa.numero_verificado(p_numero, 8, NULL, 11) $$;

-- Banco do Brasil, by the length of the agreement: 7 or more, the number in 10 digits without
-- check digit; 6, in 5 digits and its digit; less, in 7 digits and its digit.
CREATE FUNCTION pkg_remessa.numero_titulo_brasil(p_numero varchar, p_tamanho_convenio numeric) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN p_numero IS NULL THEN NULL
                WHEN p_tamanho_convenio >= 7 THEN pkg_remessa.digitos(p_numero, 10)
                WHEN p_tamanho_convenio = 6 THEN pkg_remessa.numero_verificado(p_numero, 5, NULL, 11)
                ELSE pkg_remessa.numero_verificado(p_numero, 7, NULL, 11) END
$$;

-- Caixa: wallet in 2 digits and number in 15; CobreBemX accounts also get the modulo 11
-- digit of both.
CREATE FUNCTION pkg_remessa.numero_titulo_banco_cef(p_carteira varchar, p_numero varchar, p_utiliza_cobrebemx numeric)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pkg_remessa.digitos(p_carteira, 2)
           || CASE WHEN COALESCE(p_utiliza_cobrebemx, 0) <> 0
                   THEN pkg_remessa.numero_verificado(p_numero, 15, pkg_remessa.digitos(p_carteira, 2), 11)
                   ELSE CASE WHEN p_numero IS NOT NULL THEN pkg_remessa.digitos(p_numero, 15) END END
$$;

-- Rural: the number in 7 digits and the modulo 11 digit of the company code and number.
CREATE FUNCTION pkg_remessa.numero_titulo_rural(p_identificacao varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pkg_remessa.numero_verificado(p_numero, 7, pkg_remessa.digitos(p_identificacao, 6), 11)
$$;

-- Sicredi: the number in 8 digits and the modulo 11 digit of agency, post, beneficiary and number.
CREATE FUNCTION pkg_remessa.numero_titulo_sicredi(p_agencia numeric, p_posto varchar, p_cedente varchar, p_numero varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pkg_remessa.numero_verificado(p_numero, 8, pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_posto, 2)
                                                      || pkg_remessa.digitos(p_cedente, 5), 11)
$$;

-- Sicoob: the number in 7 digits and the modulo 11 digit of agency, beneficiary and number.
CREATE FUNCTION pkg_remessa.numero_titulo_sicoob(p_agencia numeric, p_cedente varchar, p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pkg_remessa.numero_verificado(p_numero, 7, pkg_remessa.digitos(p_agencia::text, 4) || pkg_remessa.digitos(p_cedente, 10), 11)
$$;

-- Kobold: the check digit of a bank number, given agency, account (5 digits), portfolio and
-- number joined as one text. The host's own rule lies outside the module; this stand-in
-- returns the modulo 11 digit (weights 2 to 9) of the text's digits, '0' when it has none.
CREATE FUNCTION pkg_remessa.numero_titulo_kobold(p_numero varchar) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pkg_remessa.dv_modulo11(COALESCE(kevra.so_numero(p_numero), '0'))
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
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    v numeric;
BEGIN
    SELECT valor_estorno_parcial INTO v FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo;
    RETURN COALESCE(v, 0);
END;
$$;

-- ---------------------------------------------------------------- instructions (KEVRA_FIN)
-- Table lookups are PL/pgSQL: their plans are kept for the session, so the rows of a large
-- remittance call them cheaply.

-- 1 when the instruction needs no record of its own in the remittance: it only updates the
-- title (ATUALIZA_TITULO = 1) and the same remittance registers the title (an instruction
-- whose OCORRENCIA_PLUGBOLETO is 99), which sends the title as it stands; else 0.
-- The bank's occurrence code, when given, does not change the answer.
CREATE FUNCTION kevra_fin.possue_instrucao_remessa(p_remessa numeric, p_titulo numeric, p_instrucao numeric,
                                                   p_codigo_instrucao_banco varchar DEFAULT NULL) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_cobranca ic
                    WHERE ic.codigo_instrucao_cobranca = p_instrucao
                      AND ic.atualiza_titulo = 1
                      AND ic.ocorrencia_plugboleto IS DISTINCT FROM 99) THEN
        RETURN 0;
    END IF;
    IF EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo it
                 JOIN kevra_fin.instrucao_cobranca e ON e.codigo_instrucao_cobranca = it.codigo_instrucao_cobranca
                WHERE it.sequencial_remessa = p_remessa
                  AND it.sequencial_titulo_receber = p_titulo
                  AND e.ocorrencia_plugboleto = 99) THEN
        RETURN 1;
    END IF;
    RETURN 0;
END;
$$;

-- 1 when the instruction is a rebate (CAMPO_MODIFICACAO 'A') and it is the title's only
-- instruction code in the remittance; else 0.
CREATE FUNCTION kevra_fin.apenas_instrucao_abatimento(p_remessa numeric, p_titulo numeric, p_instrucao numeric)
RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM kevra_fin.instrucao_cobranca ic
                    WHERE ic.codigo_instrucao_cobranca = p_instrucao AND ic.campo_modificacao = 'A') THEN
        RETURN 0;
    END IF;
    IF EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo it
                WHERE it.sequencial_remessa = p_remessa
                  AND it.sequencial_titulo_receber = p_titulo
                  AND it.codigo_instrucao_cobranca <> p_instrucao) THEN
        RETURN 0;
    END IF;
    RETURN 1;
END;
$$;

-- The rebate a remittance row carries: for a rebate instruction (CAMPO_MODIFICACAO 'A') the
-- amount typed in its complement, for any other the title's ABATIMENTO; NULL when there is
-- none. The bank's occurrence code, when given, does not change the answer.
CREATE FUNCTION kevra_fin.valor_abatimento_remessa(p_remessa numeric, p_titulo numeric, p_instrucao_receber numeric,
                                                   p_instrucao numeric, p_codigo_instrucao_banco varchar DEFAULT NULL)
RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    campo varchar;
    v numeric;
BEGIN
    SELECT campo_modificacao INTO campo FROM kevra_fin.instrucao_cobranca WHERE codigo_instrucao_cobranca = p_instrucao;
    IF campo = 'A' THEN
        SELECT kevra_fin.numero_complemento(complemento) INTO v
          FROM kevra_fin.instrucao_titulo WHERE sequencial_instrucao_receber = p_instrucao_receber;
    ELSE
        SELECT abatimento INTO v FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo;
    END IF;
    RETURN v;
END;
$$;

-- The title's installment as the database's number format writes it: a sign blank and two
-- digits (' 02'), taken from the digits after the last '-' of the title number, 1 when
-- there are none.
CREATE FUNCTION kevra_fin.parcela(p_titulo numeric) RETURNS varchar
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    numero varchar;
    s varchar;
BEGIN
    SELECT numero_titulo INTO numero FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo;
    IF numero IS NULL THEN
        RETURN NULL;
    END IF;
    s := substring(numero FROM '[^-]*$');
    RETURN to_char(CASE WHEN s ~ '^[0-9]{1,2}$' THEN s::numeric ELSE 1 END, '00');
END;
$$;

-- PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA: 'REM' gives the bank's occurrence code of
-- a host instruction (at least two digits); 'RET' the host instruction of a bank occurrence
-- code (of those mapped to it, the lowest that generates no remittance, else the lowest);
-- NULL when there is no mapping.
CREATE FUNCTION pkg_instrucao_cobranca.troca_instrucao_cobranca(p_banco numeric, p_codigo numeric, p_tipo varchar)
RETURNS varchar
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    r varchar;
BEGIN
    IF upper(p_tipo) = 'REM' THEN
        SELECT trim(ib.codigo_instrucao) INTO r
          FROM kevra_fin.instrucao_banco ib
         WHERE ib.codigo_banco = p_banco AND ib.codigo_instrucao_cobranca = p_codigo;
        RETURN CASE WHEN length(r) < 2 THEN lpad(r, 2, '0') ELSE r END;
    ELSIF upper(p_tipo) = 'RET' THEN
        SELECT ib.codigo_instrucao_cobranca::varchar INTO r
          FROM kevra_fin.instrucao_banco ib
          JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = ib.codigo_instrucao_cobranca
         WHERE ib.codigo_banco = p_banco
           AND CASE WHEN trim(ib.codigo_instrucao) ~ '^[0-9]+$' THEN trim(ib.codigo_instrucao)::numeric END = p_codigo
         ORDER BY COALESCE(ic.gera_remessa, 0) = 1, ib.codigo_instrucao_cobranca
         LIMIT 1;
        RETURN r;
    END IF;
    RETURN NULL;
END;
$$;

-- PKG_TITULO_RECEBER.VALOR_ABERTO: value less rebate and amounts received, never below 0;
-- 0 for a written-off title.
CREATE FUNCTION pkg_titulo_receber.valor_aberto(p_titulo numeric) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    v numeric;
BEGIN
    SELECT CASE WHEN data_baixa IS NOT NULL THEN 0
                ELSE greatest(valor - COALESCE(abatimento, 0) - COALESCE(valor_recebido, 0), 0) END
      INTO v
      FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo;
    RETURN v;
END;
$$;
