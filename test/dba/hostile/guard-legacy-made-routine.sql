-- BOB's index over a legacy function of his own (which the collector
-- meets without harm), the function then altered into a routine of
-- tavUDR: in a later transaction, and in the index's own transaction
-- (where no dependency is written yet).  The index guard looks at every
-- index after each ALTER FUNCTION, so both are refused; the function stays
-- legacy and his table's updates cannot crash the server.
-- base: udr
-- gc: default
-- legacy calls
-- run: none
-- exit: any
-- as BOB:
CREATE TABLE M (X DOUBLE PRECISION);
CREATE TABLE M2 (X DOUBLE PRECISION);
DECLARE EXTERNAL FUNCTION LEG
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3 ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
DECLARE EXTERNAL FUNCTION LEG2
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3 ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
COMMIT;
CREATE INDEX M_LEG ON M COMPUTED BY (LEG(X, 2));
COMMIT;
ALTER FUNCTION LEG (X DOUBLE PRECISION, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
COMMIT;
SET AUTODDL OFF;
CREATE INDEX M2_LEG ON M2 COMPUTED BY (LEG2(X, 2));
ALTER FUNCTION LEG2 (X DOUBLE PRECISION, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
COMMIT;
COMMIT;
ROLLBACK;
-- expect: ALTER FUNCTION (".*"\.)?"?LEG"? failed
-- expect: tavUDR index guard: index (PUBLIC\.)?M_LEG may call a routine \(function LEG\)
-- expect: tavUDR index guard: index (PUBLIC\.)?M2_LEG may call a routine \(function LEG2\)
-- after, as SYSDBA:
SELECT 'legacy ' || TRIM(RDB$FUNCTION_NAME) || ' ' || RDB$LEGACY_FLAG FROM RDB$FUNCTIONS
WHERE RDB$FUNCTION_NAME STARTING WITH 'LEG';
-- then expect: ^legacy LEG 1 *$
-- then expect: ^legacy LEG2 1 *$
