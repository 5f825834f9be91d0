-- An expression index that calls a routine where the garbage collector
-- runs in the background (this embedded engine in Super mode, like a
-- SuperServer with the default GCPolicy), which crashes it when it collects.
-- isql exit status: 1, from the check script's last statement, which fails.
-- tavUDR.sql, run again, warns and names the index; the check script fails
-- on it and names the fix.
-- No row is updated or deleted here: the collector has nothing to collect.
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, DOC VARCHAR(60));
INSERT INTO DOCS VALUES (1, '123.456.789-09');
COMMIT;
CREATE INDEX DOCS_CLEAN ON DOCS COMPUTED BY (LIMPA_100(DOC));
CREATE INDEX DOCS_UPPER ON DOCS COMPUTED BY (UPPER(DOC));
COMMIT;
INPUT '@SQL@/tavUDR.sql';
INPUT '@VERIFY@';
