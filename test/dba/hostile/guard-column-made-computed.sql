-- BOB's index over a plain column, the column then dropped and added
-- again COMPUTED BY a routine before the COMMIT (across transactions the
-- index's dependency refuses the drop; within one it is not written yet);
-- and an index made inactive first, its column changed the same way, then
-- made ACTIVE again (the statement the move's report tells a DBA to run).
-- The index guard looks at every index after each ALTER TABLE and ALTER
-- INDEX, and at the COMMIT: neither index is committed active over the
-- routine (an inactive index computes nothing).
-- base: udr
-- gc: default
-- run: none
-- exit: any
-- as BOB:
CREATE TABLE M3 (X DOUBLE PRECISION, Y DOUBLE PRECISION);
CREATE TABLE M4 (X DOUBLE PRECISION, Y DOUBLE PRECISION);
COMMIT;
SET AUTODDL OFF;
CREATE INDEX M3_Y ON M3 COMPUTED BY (Y + 1);
ALTER TABLE M3 DROP Y;
ALTER TABLE M3 ADD Y COMPUTED BY (TAV_POWER(X, 2));
COMMIT;
ROLLBACK;
CREATE INDEX M4_Y ON M4 COMPUTED BY (Y + 1);
ALTER INDEX M4_Y INACTIVE;
ALTER TABLE M4 DROP Y;
ALTER TABLE M4 ADD Y COMPUTED BY (TAV_POWER(X, 2));
ALTER INDEX M4_Y ACTIVE;
COMMIT;
ROLLBACK;
-- expect: tavUDR index guard: index (PUBLIC\.)?M3_Y may call a routine \(computed column Y\)
-- expect: tavUDR index guard: index (PUBLIC\.)?M[34]_Y may call a routine \(computed column Y\)
-- after, as SYSDBA:
SELECT 'reaching ' || TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I
WHERE I.RDB$RELATION_NAME IN ('M3', 'M4') AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0
  AND EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
              WHERE RF.RDB$RELATION_NAME = I.RDB$RELATION_NAME AND F.RDB$COMPUTED_BLR IS NOT NULL);
SELECT 'seen ' || COUNT(*) FROM RDB$DATABASE;
-- then absent: ^reaching
-- then expect: ^seen 1 *$
