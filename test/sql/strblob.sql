-- STRBLOB: content and length read back, text blobs by cast.
SET LIST ON;

SELECT CAST(STRBLOB('hello') AS VARCHAR(10)) AS b, OCTET_LENGTH(STRBLOB('hello')) AS n,
       OCTET_LENGTH(STRBLOB('')) AS empty_n, OCTET_LENGTH(STRBLOB(NULL)) AS null_n,
       OCTET_LENGTH(STRBLOB('São Paulo')) AS utf8_bytes
FROM RDB$DATABASE;

-- A text blob in the database's character set.
SELECT CAST(CAST(STRBLOB('São Paulo') AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) AS VARCHAR(20)) AS text_blob,
       CHAR_LENGTH(CAST(STRBLOB('São Paulo') AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)) AS chars,
       CAST(CAST(STRBLOB('abc') AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) AS VARCHAR(10)) = 'abc' AS round_trip
FROM RDB$DATABASE;

-- Stored in a table, from PSQL, and the longest text the declaration takes.
CREATE TABLE notes (id INTEGER NOT NULL PRIMARY KEY, body BLOB SUB_TYPE TEXT CHARACTER SET UTF8);
COMMIT;
INSERT INTO notes VALUES (1, STRBLOB('first note'));
INSERT INTO notes VALUES (2, STRBLOB(LPAD('', 8191, 'ã-x')));
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 3;
BEGIN
  WHILE (i <= 5) DO
  BEGIN
    INSERT INTO notes VALUES (:i, STRBLOB('note ' || :i));
    i = i + 1;
  END
END^
SET TERM ;^
SELECT id, OCTET_LENGTH(body) AS n, CAST(SUBSTRING(body FROM 1 FOR 12) AS VARCHAR(12)) AS head
FROM notes ORDER BY id;
SELECT COUNT(*) AS matching FROM notes WHERE body = STRBLOB('first note');
SELECT OCTET_LENGTH(STRBLOB(LPAD('', 32768, 'x'))) AS too_long FROM RDB$DATABASE;
