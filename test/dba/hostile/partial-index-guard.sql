-- The index guard and a partial index whose condition calls a routine.
-- base: udr
-- gc: default
-- since: 5
-- run: none
-- exit: any
-- as BOB:
CREATE TABLE G_PART (CODE VARCHAR(10), X INTEGER);
COMMIT;
INSERT INTO G_PART VALUES ('2', 1);
COMMIT;
CREATE INDEX G_PART_COL ON G_PART (X) WHERE TAV_POWER(CODE, 2) > 1;
COMMIT;
CREATE INDEX G_PART_EXPR ON G_PART COMPUTED BY (X + 1) WHERE TAV_POWER(CODE, 2) > 1;
COMMIT;
CREATE INDEX G_PART_PLAIN ON G_PART (X) WHERE X > 1;
COMMIT;
SELECT TRIM(RDB$INDEX_NAME) AS MADE FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'G_PART';
-- expect: tavUDR index guard: index (PUBLIC\.)?G_PART_COL may call a routine
-- expect: tavUDR index guard: index (PUBLIC\.)?G_PART_EXPR may call a routine
-- expect: ^G_PART_PLAIN *$
