-- More indexes over a routine than the move keeps in its connection (900:
-- one context variable each, of the 1,000 a connection may hold).  The move
-- refuses, changing nothing, rather than rebuild some and report others.
-- base: legacy
-- gc: cooperative
-- legacy calls
-- as BOB:
SET TERM ^;
-- (an index root page holds about a hundred: 19 tables of 48 indexes)
EXECUTE BLOCK AS
  DECLARE T INTEGER = 1;
  DECLARE I INTEGER;
BEGIN
  WHILE (T <= 19) DO
  BEGIN
    EXECUTE STATEMENT 'CREATE TABLE BT' || T || ' (X DOUBLE PRECISION)';
    I = 1;
    WHILE (I <= 48) DO
    BEGIN
      EXECUTE STATEMENT 'CREATE INDEX BT' || T || '_' || I || ' ON BT' || T
        || ' COMPUTED BY (TAV_POWER(X, ' || I || '))';
      I = I + 1;
    END
    T = T + 1;
  END
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: ^912 expression and partial indexes may reach a routine: the move rebuilds at most 900
-- expect: changed nothing: more than 900 indexes to rebuild
-- absent: ^moved to the routine
-- absent: Too many context variables
