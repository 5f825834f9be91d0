-- tavUDR.sql over an index that calls a routine under the background
-- collector (made by a DBA with the guard off): it declares the routines,
-- turns the guard on again, warns naming the index, and exits non-zero,
-- so that a deployment does not take the database for a finished one.
-- base: udr
-- gc: default
-- as SYSDBA:
ALTER TRIGGER TAV_INDEX_GUARD INACTIVE;
COMMIT;
CREATE TABLE DOCS (DOC VARCHAR(60));
COMMIT;
CREATE INDEX DOCS_CLEAN ON DOCS COMPUTED BY (LIMPA_100(DOC));
COMMIT;
-- run: tavUDR.sql
-- exit: failure
-- expect: ^WARNING: an expression index that may call a routine: DOCS_CLEAN *$
-- expect: tavUDR.sql is done, but 1 indexes can crash the server \(see the WARNING lines\)
-- after, as SYSDBA:
SET HEADING OFF;
SELECT 'guard ' || TRIM(RDB$TRIGGER_NAME) || ' ' || RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS
WHERE RDB$TRIGGER_NAME = 'TAV_INDEX_GUARD';
SELECT 'comment ' || CAST(RDB$DESCRIPTION AS VARCHAR(100)) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'FDOM';
-- then expect: ^guard TAV_INDEX_GUARD 0 *$
-- then expect: ^comment tavUDR [0-9.]+: the first day
