-- LIMPA_100 in an expression index: document numbers found by their
-- letters and digits, through the index and by a natural scan alike.
CREATE TABLE docs (id INTEGER NOT NULL PRIMARY KEY, doc VARCHAR(120));
COMMIT;
INSERT INTO docs VALUES (1, '123.456.789-09');
INSERT INTO docs VALUES (2, '123 456 789 09');
INSERT INTO docs VALUES (3, '12345678909');
INSERT INTO docs VALUES (4, '12.345.678/0001-95');
INSERT INTO docs VALUES (5, 'São Paulo');
INSERT INTO docs VALUES (6, 'So-Paulo');
INSERT INTO docs VALUES (7, ' -./');
INSERT INTO docs VALUES (8, '');
INSERT INTO docs VALUES (9, NULL);
INSERT INTO docs VALUES (10, NULL);
INSERT INTO docs VALUES (11, 'a' || ASCII_CHAR(0) || 'b');
INSERT INTO docs VALUES (12, RPAD('', 100, 'x.'));
COMMIT;

-- The routines' index guard (tavUDR.sql) refuses these indexes here, where
-- this embedded engine collects in the background: no row under them is
-- updated or deleted, so the test turns it off (the test verify_collector
-- shows the refusal).
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TAV_INDEX_GUARD')) THEN
    EXECUTE STATEMENT 'ALTER TRIGGER TAV_INDEX_GUARD INACTIVE';
END^
SET TERM ;^
COMMIT;
-- LIMPA's declared result is too long for an index key; LIMPA_100's fits.
CREATE INDEX docs_limpa ON docs COMPUTED BY (LIMPA(doc));
COMMIT;
CREATE INDEX docs_clean ON docs COMPUTED BY (LIMPA_100(doc));
COMMIT;

SET PLAN ON;
SELECT id FROM docs WHERE LIMPA_100(doc) = LIMPA_100('123-456-789.09') ORDER BY id;
SELECT id FROM docs WHERE LIMPA_100(doc) STARTING WITH '12345' ORDER BY id;

-- For every row: the rows with the same key, found through the index and
-- by a natural scan, and the NULL keys both ways.
SELECT d.id, LIMPA_100(d.doc) AS clean,
       (SELECT COUNT(*) FROM docs a WHERE LIMPA_100(a.doc) = LIMPA_100(d.doc)) AS by_index,
       (SELECT COUNT(*) FROM docs a WHERE LIMPA_100(a.doc) = LIMPA_100(d.doc)
        PLAN (a NATURAL)) AS by_scan
FROM docs d ORDER BY d.id;
SELECT (SELECT COUNT(*) FROM docs WHERE LIMPA_100(doc) IS NULL) AS null_by_index,
       (SELECT COUNT(*) FROM docs WHERE LIMPA_100(doc) IS NULL PLAN (docs NATURAL)) AS null_by_scan,
       (SELECT COUNT(*) FROM docs WHERE LIMPA_100(doc) = '') AS empty_by_index,
       (SELECT COUNT(*) FROM docs WHERE LIMPA_100(doc) = '' PLAN (docs NATURAL)) AS empty_by_scan
FROM RDB$DATABASE;
SET PLAN OFF;

-- A value longer than 100 bytes cannot be indexed: the row is refused.
INSERT INTO docs VALUES (13, RPAD('', 101, '9'));
COMMIT;
SELECT COUNT(*) AS rows_stored FROM docs;
