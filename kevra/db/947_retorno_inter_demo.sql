-- Demo data of the return side for Banco Inter: its CNAB 400 return follows the Bradesco
-- layout, so the bank names the generic Bradesco-layout reader. Without a return routine
-- the return list, whose default bank follows the last remittance saved, would refuse the
-- bank on every opening once a remittance of the "PM" account 9 (925) is saved.

UPDATE kevra_fin.banco
   SET retorno_cobranca_eletronica = 'ex_importa_retorno_cobranca_bradesco_generica'
 WHERE codigo_banco = 77;
