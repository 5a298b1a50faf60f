-- The ledger of posted bank payments: the one host object the module adds of its own.
--
-- One row per bank payment a return's processing posted (a title receipt with its bank
-- movement, or an invoice receipt), written by the settlement of the row in the same
-- transaction as the receipt, and never deleted by the module: an import that replaces a
-- return's rows, an excluded row or a removed return leave it in place. It names the
-- return and the line the payment came from and the receipt it made.
--
-- The primary key is the payment's identity, what the bank itself keys a payment on:
-- the bank, the collection account of the line (the account the line belongs to, not a
-- settlement account it is credited to), the bank's number of the title, the occurrence,
-- its date and the amount paid. The bank's number is its canonical form, the same through
-- every layout of the bank (layouts/numero_banco.h: without separators, leading zeros, the
-- check digit or the portfolio prefix a layout adds), marked 'N'; a line without a usable
-- number (empty, or zeros only) is identified by what the bank sent instead, the line's
-- control field without blanks, marked 'C' (never by the title it was matched or
-- corrected to). A second posting of the same payment, by any return, from any file,
-- fails on the key inside its own transaction, whenever it runs (a posting still open
-- elsewhere is waited for).
--
-- The same identity is computed by the processing (retorno/bloco_liquidacao.cpp); the
-- migrations (migracoes/) bring an existing database to it: 001 makes the table, 002
-- brings the rows of the identity before this one ('N' with a layout's own form of the
-- number, 'T' with the title) to this one.
CREATE TABLE IF NOT EXISTS kevra_fin.pagamento_lancado (
    codigo_banco                   numeric(5,0) NOT NULL,
    sequencial_conta_corrente      numeric(10,0) NOT NULL,   -- the collection account; 0 when the line had none
    numero_pagamento               varchar(80) NOT NULL,     -- 'N' || the bank's number, or 'C' || control field
    codigo_ocorrencia              numeric(3,0) NOT NULL,
    data_ocorrencia                timestamp(0) NOT NULL,    -- the day of the occurrence (movement, else credit, else operation date)
    valor                          numeric(15,2) NOT NULL,   -- the amount the bank paid
    nosso_numero                   varchar(30),              -- the bank number as the line had it
    sequencial_titulo_receber      numeric(10,0),
    sequencial_retorno             numeric(10,0) NOT NULL,   -- the return that posted it
    id_arquivo_retorno             numeric(10,0),            -- its row (which a later import may have removed)
    linha                          numeric(6,0),             -- its line in the file (none for service rows)
    sequencial_movimento_bancario  numeric(10,0),            -- the receipt it made: movement and title receipt,
    id_recebimento_titulo          numeric(10,0),
    sequencial_recebimento_fatura  numeric(10,0),            -- or invoice receipt; all empty for rows the migration took
    data_lancamento                timestamp(0) NOT NULL DEFAULT clock_timestamp(),
    usuario                        varchar(30) DEFAULT session_user,
    CONSTRAINT pagamento_lancado_identidade PRIMARY KEY (codigo_banco, sequencial_conta_corrente, numero_pagamento,
                                                         codigo_ocorrencia, data_ocorrencia, valor)
);
CREATE INDEX IF NOT EXISTS pagamento_lancado_retorno ON kevra_fin.pagamento_lancado (sequencial_retorno, linha);
