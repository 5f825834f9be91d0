-- LIMPA in a UTF8 database: bytes, not characters, are tested.
SET LIST ON;

CREATE TABLE docs (id INTEGER NOT NULL PRIMARY KEY, raw VARCHAR(100), clean VARCHAR(100));
COMMIT;
INSERT INTO docs (id, raw) VALUES (1, '123.456.789-09');
INSERT INTO docs (id, raw) VALUES (2, 'São Paulo');
INSERT INTO docs (id, raw) VALUES (3, 'Ab-12 cd');
INSERT INTO docs (id, raw) VALUES (4, ' -./');
INSERT INTO docs (id, raw) VALUES (5, '');
INSERT INTO docs (id, raw) VALUES (6, 'Ação €10,00 ÑANDÚ');
INSERT INTO docs (id, raw) VALUES (7, NULL);
COMMIT;

SELECT id, raw, LIMPA(raw) AS clean, OCTET_LENGTH(raw) AS raw_bytes,
       CHAR_LENGTH(LIMPA(raw)) AS clean_chars, LIMPA(raw) IS NULL AS clean_is_null
FROM docs ORDER BY id;

-- Other argument types are converted to text first.
SELECT LIMPA(12345.67) AS from_number, LIMPA(DATE '2024-02-29') AS from_date,
       LIMPA(NULL) AS from_null, LIMPA(x'41FF42') AS from_octets
FROM RDB$DATABASE;

-- The result is ASCII: it compares and concatenates with UTF8 text.
SELECT id FROM docs WHERE LIMPA(raw) = 'SoPaulo';
SELECT 'CPF ' || LIMPA(raw) AS labelled FROM docs WHERE id = 1;

UPDATE docs SET clean = LIMPA(raw);
SELECT id, clean FROM docs WHERE clean <> raw ORDER BY id;
ROLLBACK;

SET TERM ^;
EXECUTE BLOCK RETURNS (cpf VARCHAR(20), digits VARCHAR(20)) AS
BEGIN
  FOR SELECT raw FROM docs WHERE id <= 3 ORDER BY id INTO :cpf DO
  BEGIN
    digits = LIMPA(cpf);
    SUSPEND;
  END
END^
SET TERM ;^

-- The longest UTF8 column (8191 characters, here 12,288 bytes), and a
-- string beyond what the declaration takes: an error, not a cut string.
CREATE TABLE big (u VARCHAR(8191));
COMMIT;
INSERT INTO big VALUES (LPAD('', 8191, 'ã-1'));
SELECT OCTET_LENGTH(u) AS u_bytes, CHAR_LENGTH(LIMPA(u)) AS kept, LIMPA(u) = LPAD('', 2730, '1') AS all_ones FROM big;
SELECT CHAR_LENGTH(LIMPA(LPAD('', 32768, 'a-'))) AS too_long FROM RDB$DATABASE;
