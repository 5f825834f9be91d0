-- Firebird 5 partial indexes: one whose condition calls a routine is
-- refused under the background collector, as SYSDBA and as BOB; in a
-- cooperative database the move rebuilds such an index over the legacy
-- function (NULL for '2' and '3' there, true with the routine), which then
-- finds both rows.
-- base: legacy
-- gc: cooperative
-- since: 5
-- legacy calls
-- as BOB:
CREATE TABLE G_PART (CODE VARCHAR(10), COL INTEGER);
COMMIT;
INSERT INTO G_PART VALUES ('2', 1);
INSERT INTO G_PART VALUES ('3', 2);
COMMIT;
CREATE INDEX G_PART_COL ON G_PART (COL) WHERE TAV_POWER(CODE, 2) > 1;
CREATE INDEX G_PART_EXPR ON G_PART COMPUTED BY (COL + 1) WHERE TAV_POWER(CODE, 2) > 1;
COMMIT;
-- run: tavUDR-move.sql
-- exit: 0
-- expect: ^index rebuilt: G_PART_COL *$
-- expect: ^index rebuilt: G_PART_EXPR *$
-- after, as SYSDBA:
SET PLAN ON;
SELECT 'partial ' || COUNT(*) FROM G_PART WHERE TAV_POWER(CODE, 2) > 1 AND COL > 0;
-- then expect: INDEX \(G_PART_COL\)
-- then expect: ^partial +2 *$
