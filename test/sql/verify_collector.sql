-- An expression index that calls a routine where the garbage collector
-- runs in the background (this embedded engine in Super mode, like a
-- SuperServer with the default GCPolicy), which crashes it when it collects.
-- isql exit status: 1, from the check script's last statement, which fails.
-- The index guard refuses such an index; the check script fails on it and
-- names the fix.
-- No row is updated or deleted here: the collector has nothing to collect.
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, DOC VARCHAR(60));
INSERT INTO DOCS VALUES (1, '123.456.789-09');
COMMIT;
-- The index guard of tavUDR.sql refuses the index over the routine (on
-- Firebird 6 at the COMMIT), whatever calls it: a routine, a PSQL function
-- over one, or a computed column; the index over UPPER it lets through.
SET TERM ^;
CREATE FUNCTION CLEAN_DOC (DOC VARCHAR(60)) RETURNS VARCHAR(100) AS
BEGIN
  RETURN LIMPA_100(DOC);
END^
SET TERM ;^
ALTER TABLE DOCS ADD DOC_CLEAN COMPUTED BY (LIMPA_100(DOC));
COMMIT;
CREATE INDEX DOCS_CLEAN ON DOCS COMPUTED BY (LIMPA_100(DOC));
COMMIT;
CREATE INDEX DOCS_CLEAN_F ON DOCS COMPUTED BY (CLEAN_DOC(DOC));
COMMIT;
CREATE INDEX DOCS_CLEAN_C ON DOCS COMPUTED BY (DOC_CLEAN);
COMMIT;
CREATE INDEX DOCS_UPPER ON DOCS COMPUTED BY (UPPER(DOC));
COMMIT;
SELECT TRIM(RDB$INDEX_NAME) AS MADE FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'DOCS_'
ORDER BY 1;
-- A DBA who turns it off can make the index; the check script then fails
-- on the index, and on the guard.  (tavUDR.sql over such an index, which
-- turns the guard on again and fails at its end: test/dba/hostile,
-- install-warns.sql.)
ALTER TRIGGER TAV_INDEX_GUARD INACTIVE;
COMMIT;
CREATE INDEX DOCS_CLEAN ON DOCS COMPUTED BY (LIMPA_100(DOC));
COMMIT;
INPUT '@VERIFY@';
