-- The first line of the check script: the versions of the declarations,
-- read from their comments ('tavUDF X.Y.Z: ...' on the legacy functions,
-- 'tavUDR X.Y.Z: ...' on the routines), each version found named once, and
-- "unknown" where no declaration has one; for the routines also the
-- version of the module loaded.  Every check passes each time.
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
SET HEADING OFF;
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION', 'COMMENT ON FUNCTION # IS NULL')
FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SELECT '-- no comments' FROM RDB$DATABASE;
INPUT '@VERIFY@';
-- Two versions, and comments that do not name one: one without a version,
-- one of another module.
SET HEADING OFF;
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION', 'COMMENT ON FUNCTION # IS ''% 0.0.1: a comment''')
FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION_NAMED', 'FDOM'),
       RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION', 'COMMENT ON FUNCTION # IS ''% 0.0.2: first day''')
FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION_NAMED', 'LIMPA'),
       RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION', 'COMMENT ON FUNCTION # IS ''no version: letters''')
FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SELECT RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION_NAMED', 'STRBLOB'),
       RDB$SET_CONTEXT('USER_SESSION', 'EACH_FUNCTION', 'COMMENT ON FUNCTION # IS ''%x 0.0.3: not ours''')
FROM RDB$DATABASE;
INPUT '@SRC@/test/sql/for_each_function.inc';
SELECT '-- two versions' FROM RDB$DATABASE;
INPUT '@VERIFY@';
