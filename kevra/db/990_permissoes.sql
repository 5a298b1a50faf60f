-- The module's login reaches the host's objects through the role KEVRA_USER.
DO $$
DECLARE
    s text;
BEGIN
    FOR s IN SELECT nspname FROM pg_namespace WHERE nspname LIKE 'kevra%' OR nspname LIKE 'pkg\_%' LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO kevra_user', s);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO kevra_user', s);
        EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO kevra_user', s);
        EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO kevra_user', s);
        EXECUTE format('GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA %I TO kevra_user', s);
    END LOOP;
END;
$$;

-- The ledger of posted payments (660_pagamento_lancado.sql) is only read and added to by
-- the module: a posted payment stays posted whatever the module does afterwards.
REVOKE UPDATE, DELETE, TRUNCATE ON kevra_fin.pagamento_lancado FROM kevra_user;
