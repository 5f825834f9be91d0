-- BOB's own index over a routine, on a database whose collector runs in
-- the background: the index guard refuses it (on Firebird 3 because BOB
-- cannot see how the collector runs, from 4.0 because it does run in the
-- background), so no update of his can crash the server.  His index over
-- his own PSQL function too, which he could alter to call a routine later;
-- a plain expression index he may make.
-- base: udr
-- gc: default
-- run: none
-- exit: any
-- as BOB:
SET TERM ^;
CREATE FUNCTION BOB_H (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
BEGIN
  RETURN X + 1;
END^
SET TERM ;^
CREATE TABLE M (X DOUBLE PRECISION);
COMMIT;
INSERT INTO M VALUES (2);
COMMIT;
CREATE INDEX M_SQ ON M COMPUTED BY (TAV_POWER(X, 2));
COMMIT;
CREATE INDEX M_H ON M COMPUTED BY (BOB_H(X));
COMMIT;
CREATE INDEX M_PLAIN ON M COMPUTED BY (X * X);
COMMIT;
SELECT TRIM(RDB$INDEX_NAME) AS MADE FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'M';
-- expect: tavUDR index guard: index (PUBLIC\.)?M_SQ may call a routine \(function TAV_POWER\)
-- expect: tavUDR index guard: index (PUBLIC\.)?M_H may call a routine \(function BOB_H\)
-- expect: ^M_PLAIN *$
-- absent: ^M_SQ *$
