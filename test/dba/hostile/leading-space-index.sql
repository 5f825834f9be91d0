-- An index " LIX" (a leading space is part of a quoted name) beside an
-- index LIX: the move rebuilds each, names them apart, and afterwards a
-- lookup through either finds what a natural scan finds.
-- base: legacy
-- gc: cooperative
-- legacy calls
-- as BOB:
CREATE TABLE BT (X VARCHAR(10));
COMMIT;
INSERT INTO BT VALUES ('2');
INSERT INTO BT VALUES ('2.0');
COMMIT;
CREATE INDEX " LIX" ON BT COMPUTED BY (TAV_POWER(X, 2));
CREATE INDEX LIX ON BT COMPUTED BY (TAV_POWER(X, 3));
CREATE INDEX " ALONE" ON BT COMPUTED BY (TAV_POWER(X, 4));
COMMIT;
-- run: tavUDR-move.sql
-- exit: 0
-- expect: ^index rebuilt: " LIX" *$
-- expect: ^index rebuilt: LIX *$
-- expect: ^index rebuilt: " ALONE" *$
-- after, as SYSDBA:
SET PLAN ON;
SELECT 'square ' || COUNT(*) FROM BT WHERE TAV_POWER(X, 2) = 4;
SELECT 'cube ' || COUNT(*) FROM BT WHERE TAV_POWER(X, 3) = 8;
-- then expect: INDEX \( LIX\)
-- then expect: ^square +2 *$
-- then expect: ^cube +2 *$
