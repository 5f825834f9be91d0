-- FDOM on TIMESTAMP values, with NULLs, in SELECT, WHERE, UPDATE and PSQL.
SET LIST ON;

CREATE TABLE stamps (id INTEGER NOT NULL PRIMARY KEY, ts TIMESTAMP, first_day TIMESTAMP);
COMMIT;
INSERT INTO stamps (id, ts) VALUES (1, TIMESTAMP '2024-02-29 13:45:10.1234');
INSERT INTO stamps (id, ts) VALUES (2, TIMESTAMP '2024-02-01 00:00:00.0000');
INSERT INTO stamps (id, ts) VALUES (3, TIMESTAMP '2000-01-01 23:59:59.9999');
INSERT INTO stamps (id, ts) VALUES (4, TIMESTAMP '1899-11-30 06:00:00');
INSERT INTO stamps (id, ts) VALUES (5, TIMESTAMP '0001-01-15 00:00:00');
INSERT INTO stamps (id, ts) VALUES (6, TIMESTAMP '9999-12-31 23:59:59.9999');
INSERT INTO stamps (id, ts) VALUES (7, TIMESTAMP '1858-11-17 00:00:00');
INSERT INTO stamps (id, ts) VALUES (8, TIMESTAMP '1900-03-31 12:00:00');
INSERT INTO stamps (id, ts) VALUES (9, NULL);
COMMIT;

-- The built-in expression for the first of the month beside it, and whether
-- the two agree to the millisecond.
SELECT id, ts, FDOM(ts) AS fdom_ts,
       DATEADD(1 - EXTRACT(DAY FROM ts) DAY TO ts) AS builtin,
       DATEDIFF(MILLISECOND FROM FDOM(ts) TO DATEADD(1 - EXTRACT(DAY FROM ts) DAY TO ts)) AS ms_apart
FROM stamps ORDER BY id;

SELECT FDOM(NULL) AS fdom_null, FDOM(CAST('2023-12-25 18:30' AS TIMESTAMP)) AS christmas,
       FDOM(DATE '2020-02-29') AS from_date, FDOM(CURRENT_TIMESTAMP) = FDOM(FDOM(CURRENT_TIMESTAMP)) AS idempotent
FROM RDB$DATABASE;

-- In WHERE.
SELECT id FROM stamps WHERE FDOM(ts) = ts ORDER BY id;
SELECT COUNT(*) AS null_results FROM stamps WHERE FDOM(ts) IS NULL;

-- In UPDATE.
UPDATE stamps SET first_day = FDOM(ts) WHERE id IN (1, 4, 9);
SELECT id, first_day FROM stamps WHERE id IN (1, 4, 9) ORDER BY id;
ROLLBACK;

-- In PSQL: the first day of every month of a leap year, from its last day.
SET TERM ^;
EXECUTE BLOCK RETURNS (m INTEGER, first_day TIMESTAMP) AS
  DECLARE d DATE;
BEGIN
  m = 1;
  WHILE (m <= 12) DO
  BEGIN
    d = DATEADD(-1 DAY TO DATEADD(1 MONTH TO CAST('2024-' || m || '-01' AS DATE)));
    first_day = FDOM(CAST(d AS TIMESTAMP) + 0.5);
    SUSPEND;
    m = m + 1;
  END
END^
SET TERM ;^
