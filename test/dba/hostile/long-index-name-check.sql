-- An index over a routine with the longest name the engine takes, of
-- two-byte characters, under the background collector (made by a DBA with
-- the guard off): the check script's FAIL line names it whole, without -ch.
-- base: udr
-- gc: default
-- as SYSDBA:
ALTER TRIGGER TAV_INDEX_GUARD INACTIVE;
COMMIT;
CREATE TABLE DOCS (DOC VARCHAR(60));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'CREATE INDEX "' || RPAD(_UTF8 '', IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION')
    STARTING WITH '3.', 15, 63), _UTF8 'Ω') || '" ON DOCS COMPUTED BY (LIMPA_100(DOC))';
END^
SET TERM ;^
COMMIT;
ALTER TRIGGER TAV_INDEX_GUARD ACTIVE;
-- run: tavUDR-verify.sql
-- exit: failure
-- expect: ^FAIL  index "ΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩ[Ω]*" may call routines under a background garbage collector .*\(README.md\) *$
-- absent: string right truncation
