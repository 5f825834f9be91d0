-- The check script run by a user who is neither the owner nor an
-- administrator (NOBODY, connected embedded).  With EXECUTE granted on
-- every function every check passes; without it each call is a FAIL line
-- naming the missing privilege, and the script ends isql there.
-- isql exit status: 1, from the script's last statement, which fails.
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
SET HEADING OFF;
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION',
         'REVOKE EXECUTE ON FUNCTION # FROM PUBLIC') FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION',
         'GRANT EXECUTE ON FUNCTION # TO USER NOBODY') FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SET HEADING ON;
CONNECT '@DB@' USER 'NOBODY';
SELECT CAST(CURRENT_USER AS VARCHAR(31)) AS CHECKED_AS FROM RDB$DATABASE;
INPUT '@VERIFY@';
CONNECT '@DB@' USER 'SYSDBA';
SET HEADING OFF;
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION',
         'REVOKE EXECUTE ON FUNCTION # FROM USER NOBODY') FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SET HEADING ON;
CONNECT '@DB@' USER 'NOBODY';
SELECT CAST(CURRENT_USER AS VARCHAR(31)) AS CHECKED_AS FROM RDB$DATABASE;
INPUT '@VERIFY@';
SELECT 'not reached: the check script ends isql' FROM RDB$DATABASE;
