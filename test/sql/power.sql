-- TAV_POWER on every numeric column type, with NULLs, in SELECT, WHERE,
-- UPDATE and PSQL; what the server does with results it refuses.
SET LIST ON;

CREATE TABLE nums (
  id INTEGER NOT NULL PRIMARY KEY,
  s SMALLINT, i INTEGER, b BIGINT,
  n92 NUMERIC(9,2), n184 NUMERIC(18,4), d31 DECIMAL(3,1),
  f FLOAT, d DOUBLE PRECISION,
  r DOUBLE PRECISION
);
COMMIT;
INSERT INTO nums (id, s, i, b, n92, n184, d31, f, d) VALUES (1, -2, 3, 3000000000, 123.45, 12345678901234.5678, -1.5, 1.5, 2.0);
INSERT INTO nums (id, s, i, b, n92, n184, d31, f, d) VALUES (2, 10, -1, -7, 0.01, 0.0001, 99.9, 0.25, -0.5);
INSERT INTO nums (id) VALUES (3);
COMMIT;

-- Each type as the base, squared; the built-in POWER beside it.
SELECT id,
       TAV_POWER(s, 2) AS s2, TAV_POWER(i, 2) AS i2, TAV_POWER(b, 2) AS b2,
       TAV_POWER(n92, 2) AS n92_2, TAV_POWER(n184, 2) AS n184_2, TAV_POWER(d31, 2) AS d31_2,
       TAV_POWER(f, 2) AS f2, TAV_POWER(d, 2) AS d2,
       POWER(n92, 2) AS builtin_n92_2
FROM nums ORDER BY id;

-- Each type as the exponent.
SELECT id,
       TAV_POWER(2, s) AS two_s, TAV_POWER(2, i) AS two_i, TAV_POWER(1.0000001, b) AS b_exp,
       TAV_POWER(2, n92) AS two_n92, TAV_POWER(10, d31) AS ten_d31,
       TAV_POWER(4, f) AS four_f, TAV_POWER(16, d) AS sixteen_d
FROM nums ORDER BY id;

-- Rules at the edges.
SELECT TAV_POWER(0, 0) AS zero_zero, TAV_POWER(0, 5) AS zero_five,
       TAV_POWER(-2, 3) AS minus2_cubed, TAV_POWER(-2.0, -2.0) AS quarter,
       TAV_POWER(2.0, 0.5) AS sqrt2, TAV_POWER(2, -1074) AS tiniest,
       TAV_POWER(NULL, 2) AS null_base, TAV_POWER(2, NULL) AS null_exponent,
       TAV_POWER('abc', 2) AS text_base, TAV_POWER(2, DATE '2024-01-01') AS date_exponent
FROM RDB$DATABASE;

-- In WHERE.
SELECT id FROM nums WHERE TAV_POWER(s, 2) > 50 ORDER BY id;
SELECT COUNT(*) AS null_results FROM nums WHERE TAV_POWER(i, 2) IS NULL;

-- In UPDATE.
UPDATE nums SET r = TAV_POWER(n92, i);
SELECT id, r FROM nums ORDER BY id;
ROLLBACK;

-- In PSQL.
SET TERM ^;
EXECUTE BLOCK RETURNS (k INTEGER, p DOUBLE PRECISION) AS
BEGIN
  k = 0;
  WHILE (k <= 4) DO
  BEGIN
    p = TAV_POWER(CAST(1.5 AS NUMERIC(5,1)), k);
    SUSPEND;
    k = k + 1;
  END
END^
SET TERM ;^

-- Results that are not finite numbers: the module stores NaN or infinity,
-- the server refuses them.
SELECT TAV_POWER(-8, 0.5) FROM RDB$DATABASE;
SELECT TAV_POWER(0, -2) FROM RDB$DATABASE;
SELECT TAV_POWER(0, -0.5) FROM RDB$DATABASE;
SELECT TAV_POWER(10, 3000000000) FROM RDB$DATABASE;
SELECT TAV_POWER(2, 1024) FROM RDB$DATABASE;

-- A negative base with an integral exponent beyond 32 bits: the exponent's
-- parity gives the sign, as for the built-in POWER.
SELECT TAV_POWER(-1, 2147483648) AS MINUS_ONE_2_31, POWER(-1, 2147483648) AS BUILTIN_2_31,
       TAV_POWER(-1, 2147483649) AS MINUS_ONE_ODD, TAV_POWER(-1, 1e10) AS MINUS_ONE_1E10,
       TAV_POWER(-2, -2147483648) AS MINUS_TWO_NEG_2_31, POWER(-2, -2147483648) AS BUILTIN_NEG,
       TAV_POWER(CAST(-1 AS SMALLINT), CAST(3000000000 AS BIGINT)) AS SMALLINT_BIGINT,
       TAV_POWER(-0.5, 2147483649) AS MINUS_HALF_ODD
FROM RDB$DATABASE;
