-- Today's answers against the kept ones, value by value, after the trigger
-- has run again on every row.  Each difference is put in the class that
-- explains it, or in "unexplained":
--   NULL:     a NULL document: '' and an empty blob kept, NULL now;
--   NUL byte: a document with a NUL byte: the kept text and blob end at it,
--             today's go on to the end of the value;
--   NUMERIC:  X with hundredths, read by the server in one rounding step:
--             the power differs by at most a few units in the last place.
UPDATE ITEMS SET DOC = DOC;
SELECT D.SRC, D.VAL, D.CLASS, COUNT(*) AS VALUES_, MIN(D.ID) AS FIRST_ID
FROM (
  SELECT K.SRC, K.ID, 'number' AS VAL,
         IIF(K.N <> C.N AND ABS(K.N - C.N) <= ABS(K.N) * 1E-15
             AND I.X <> CAST(I.X AS NUMERIC(9,1)), 'NUMERIC', 'unexplained') AS CLASS
  FROM ANSWERS K JOIN CURRENT_ANSWERS C ON C.SRC = K.SRC AND C.ID = K.ID
  JOIN ITEMS I ON I.ID = K.ID
  WHERE K.N IS DISTINCT FROM C.N
  UNION ALL
  SELECT K.SRC, K.ID, 'timestamp', 'unexplained'
  FROM ANSWERS K JOIN CURRENT_ANSWERS C ON C.SRC = K.SRC AND C.ID = K.ID
  WHERE K.T IS DISTINCT FROM C.T
  UNION ALL
  SELECT K.SRC, K.ID, 'text',
         CASE
           WHEN I.DOC IS NULL AND K.S = '' AND C.S IS NULL THEN 'NULL'
           WHEN POSITION(ASCII_CHAR(0) IN I.DOC) > 0 AND C.S STARTING WITH K.S
                AND K.S = LIMPA(LEFT(I.DOC, POSITION(ASCII_CHAR(0) IN I.DOC) - 1)) THEN 'NUL byte'
           ELSE 'unexplained'
         END
  FROM ANSWERS K JOIN CURRENT_ANSWERS C ON C.SRC = K.SRC AND C.ID = K.ID
  JOIN ITEMS I ON I.ID = K.ID
  WHERE K.S IS DISTINCT FROM C.S
  UNION ALL
  SELECT K.SRC, K.ID, 'blob',
         CASE
           WHEN I.DOC IS NULL AND K.L = 0 AND C.L IS NULL AND C.B IS NULL THEN 'NULL'
           WHEN POSITION(ASCII_CHAR(0) IN I.DOC) > 0
                AND K.L = OCTET_LENGTH(LEFT(I.DOC, POSITION(ASCII_CHAR(0) IN I.DOC) - 1))
                AND C.L = OCTET_LENGTH(I.DOC)
                AND (K.B IS NULL OR C.B STARTING WITH K.B) THEN 'NUL byte'
           ELSE 'unexplained'
         END
  FROM ANSWERS K JOIN CURRENT_ANSWERS C ON C.SRC = K.SRC AND C.ID = K.ID
  JOIN ITEMS I ON I.ID = K.ID
  WHERE K.L IS DISTINCT FROM C.L OR K.B IS DISTINCT FROM C.B) D
GROUP BY D.SRC, D.VAL, D.CLASS
ORDER BY D.CLASS, D.SRC, D.VAL;
SELECT COUNT(*) AS ANSWERS_COMPARED,
       SUM(IIF(K.N IS DISTINCT FROM C.N OR K.T IS DISTINCT FROM C.T OR K.S IS DISTINCT FROM C.S
               OR K.L IS DISTINCT FROM C.L OR K.B IS DISTINCT FROM C.B, 1, 0)) AS ANSWERS_DIFFERING
FROM ANSWERS K JOIN CURRENT_ANSWERS C ON C.SRC = K.SRC AND C.ID = K.ID;
ROLLBACK;
