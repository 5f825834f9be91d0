-- The check run by an ordinary user, who cannot see how the collector
-- runs, where an index calls a routine: it fails on that (once), so that a
-- scheduled check by an application's user does not pass over it.
-- base: udr
-- gc: cooperative
-- as SYSDBA:
CREATE TABLE DOCS (DOC VARCHAR(60));
COMMIT;
CREATE INDEX DOCS_CLEAN ON DOCS COMPUTED BY (LIMPA_100(DOC));
COMMIT;
-- run: tavUDR-verify.sql as BOB
-- exit: failure
-- expect: ^FAIL  expression indexes may call routines \(DOCS_CLEAN, \.\.\.\), and only the owner or an administrator can tell
-- expect: ^[0-9]+ passed, 1 failed
