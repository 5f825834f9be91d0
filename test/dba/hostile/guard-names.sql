-- BOB's indexes over a routine under names the guard must show as they
-- are, on a table whose name needs quotes: one whose name begins with a
-- space (" M_SQ" is not M_SQ), one of the longest name of two-byte
-- characters the engine takes, one holding a double quote, and one over an
-- expression too long for the guard to look into (a BLR of more than
-- 31,000 bytes), which it refuses because it cannot see what it calls,
-- while one of 20,000 bytes it reads whole.  A plain index of the same names'
-- kind he may make.  (A refused COMMIT leaves the transaction open, where
-- every later COMMIT is refused too: each is rolled back.)
-- base: udr
-- gc: default
-- run: none
-- exit: any
-- as BOB:
CREATE TABLE " M t" (X DOUBLE PRECISION);
COMMIT;
CREATE INDEX " M_SQ" ON " M t" COMPUTED BY (TAV_POWER(X, 2));
COMMIT;
ROLLBACK;
CREATE INDEX "Q""Q" ON " M t" COMPUTED BY (TAV_POWER(X, 3));
COMMIT;
ROLLBACK;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE MOST INTEGER;
  DECLARE E VARCHAR(32000);
BEGIN
  MOST = IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 15, 63);
  EXECUTE STATEMENT 'CREATE INDEX "' || RPAD(_UTF8 '', MOST, _UTF8 'Ω') || '" ON " M t" COMPUTED BY (TAV_POWER(X, 4))';
END^
SET TERM ;^
COMMIT;
ROLLBACK;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE E VARCHAR(32000) = 'COALESCE(X';
  DECLARE G VARCHAR(1000) = 'COALESCE(X';
  DECLARE I INTEGER = 0;
BEGIN
  -- 40 COALESCEs of 200 columns each: a BLR of about 32,000 bytes from
  -- 16,500 characters, no routine in it
  WHILE (I < 199) DO
  BEGIN
    G = G || ',X';
    I = I + 1;
  END
  G = G || ')';
  I = 0;
  WHILE (I < 40) DO
  BEGIN
    E = E || ',' || G;
    I = I + 1;
  END
  EXECUTE STATEMENT 'CREATE INDEX M_LONG ON " M t" COMPUTED BY (' || E || '))';
END^
SET TERM ;^
COMMIT;
ROLLBACK;
SET TERM ^;
-- and 25 of them, about 20,000 bytes: read whole, no routine, made
EXECUTE BLOCK AS
  DECLARE E VARCHAR(32000) = 'COALESCE(X';
  DECLARE G VARCHAR(1000) = 'COALESCE(X';
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 199) DO
  BEGIN
    G = G || ',X';
    I = I + 1;
  END
  G = G || ')';
  I = 0;
  WHILE (I < 25) DO
  BEGIN
    E = E || ',' || G;
    I = I + 1;
  END
  EXECUTE STATEMENT 'CREATE INDEX M_MID ON " M t" COMPUTED BY (' || E || '))';
END^
SET TERM ;^
COMMIT;
ROLLBACK;
CREATE INDEX " M_PLAIN" ON " M t" COMPUTED BY (X * X);
COMMIT;
ROLLBACK;
SELECT 'made [' || TRIM(TRAILING FROM RDB$INDEX_NAME) || ']' FROM RDB$INDICES WHERE RDB$RELATION_NAME = ' M t';
-- expect: tavUDR index guard: index (PUBLIC\.)?" M_SQ" may call a routine \(function TAV_POWER\)
-- expect: tavUDR index guard: index (PUBLIC\.)?"Q""Q" may call a routine
-- expect: tavUDR index guard: index (PUBLIC\.)?"Ω+" may call a routine
-- expect: tavUDR index guard: index (PUBLIC\.)?M_LONG may call a routine \(an expression too long to look into\)
-- expect: ^made \[ M_PLAIN\] *$
-- expect: ^made \[M_MID\] *$
-- absent: ^made \[ M_SQ\]
-- absent: ^made \[M_LONG\]
-- absent: string right truncation
-- absent: Malformed string
