-- Schemas of the host application and the schemas that stand for its PL/SQL packages
-- (package KEVRA.PKG_KEVRA is schema pkg_kevra, a function of the same name inside it).
CREATE SCHEMA kevra;
CREATE SCHEMA kevra_fin;
CREATE SCHEMA kevra_fis;
CREATE SCHEMA kevra_mat;
CREATE SCHEMA kevra_nfe;
CREATE SCHEMA kevra_ven;
CREATE SCHEMA kevra_rh;
CREATE SCHEMA pkg_kevra;
CREATE SCHEMA pkg_remessa;
CREATE SCHEMA pkg_instrucao_cobranca;
CREATE SCHEMA pkg_instrucao_titulo;
CREATE SCHEMA pkg_titulo_receber;
CREATE SCHEMA pkg_conta_corrente;
CREATE SCHEMA pkg_rpl;
