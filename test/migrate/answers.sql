-- What the objects that call the functions answer, row by row, kept in the
-- database: ANSWERS holds the answers of the server and functions the
-- database was made with, CURRENT_ANSWERS gives today's.  Per row: a number,
-- a timestamp, a text, a blob's length and its bytes (NULL where the object
-- gives no such value).
CREATE VIEW CURRENT_ANSWERS (SRC, ID, N, T, S, L, B) AS
  SELECT 'table', ID, SQUARE, CAST(NULL AS TIMESTAMP), CLEAN, OCTET_LENGTH(NOTE),
         CAST(NOTE AS VARCHAR(200) CHARACTER SET OCTETS)
  FROM ITEMS
  UNION ALL
  SELECT 'view', ID, SQUARE, MONTH_START, CLEAN, NOTE_OCTETS, NULL FROM ITEMS_V
  UNION ALL
  SELECT 'procedure', ID, ROOT, MONTH_START, CLEAN, NOTE_OCTETS, NULL FROM ITEM_FIGURES(0, 1000)
  UNION ALL
  SELECT 'function', ID, CUBE(X), NULL, NULL, NULL, NULL FROM ITEMS;
CREATE TABLE ANSWERS (SRC VARCHAR(10), ID INTEGER, N DOUBLE PRECISION, T TIMESTAMP,
                      S VARCHAR(100), L INTEGER, B VARCHAR(200) CHARACTER SET OCTETS,
                      PRIMARY KEY (SRC, ID));
COMMIT;
-- The trigger runs again on every row, then the answers are kept.
UPDATE ITEMS SET DOC = DOC;
INSERT INTO ANSWERS SELECT * FROM CURRENT_ANSWERS;
COMMIT;
SELECT SRC, COUNT(*) AS ANSWERS FROM ANSWERS GROUP BY SRC ORDER BY SRC;
