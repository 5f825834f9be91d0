-- Every active expression index on ITEMS against a natural scan: for the key
-- of every row, the rows with that key found through the index (its use
-- forced by the plan, which the server refuses if it cannot use it) and by a
-- natural scan, and the rows whose key is NULL both ways.  DISAGREEING counts
-- the rows whose two counts differ.
SET TERM ^;
EXECUTE BLOCK RETURNS (INDEX_NAME VARCHAR(63), KEYS INTEGER, MATCHES INTEGER,
                       DISAGREEING INTEGER, NULL_BY_INDEX INTEGER, NULL_BY_SCAN INTEGER) AS
  DECLARE E VARCHAR(1000);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME), CAST(RDB$EXPRESSION_SOURCE AS VARCHAR(1000)) FROM RDB$INDICES
      WHERE RDB$RELATION_NAME = 'ITEMS' AND RDB$EXPRESSION_SOURCE IS NOT NULL
        AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0
      ORDER BY RDB$INDEX_NAME
      INTO INDEX_NAME, E
  DO
  BEGIN
    EXECUTE STATEMENT
      'SELECT COUNT(*), SUM(BY_INDEX), SUM(IIF(BY_INDEX = BY_SCAN, 0, 1)) FROM (SELECT '
      || '(SELECT COUNT(*) FROM ITEMS WHERE ' || E || ' = D.K PLAN (ITEMS INDEX ("' || INDEX_NAME || '"))) AS BY_INDEX, '
      || '(SELECT COUNT(*) FROM ITEMS WHERE ' || E || ' = D.K PLAN (ITEMS NATURAL)) AS BY_SCAN '
      || 'FROM (SELECT ' || E || ' AS K FROM ITEMS) D)'
      INTO KEYS, MATCHES, DISAGREEING;
    EXECUTE STATEMENT 'SELECT COUNT(*) FROM ITEMS WHERE ' || E || ' IS NULL PLAN (ITEMS INDEX ("' || INDEX_NAME || '"))'
      INTO NULL_BY_INDEX;
    EXECUTE STATEMENT 'SELECT COUNT(*) FROM ITEMS WHERE ' || E || ' IS NULL PLAN (ITEMS NATURAL)'
      INTO NULL_BY_SCAN;
    SUSPEND;
  END
END^
SET TERM ;^
-- The search of the report that the move must not break.
SET PLAN ON;
SELECT COUNT(*) AS SQUARE_0_0049 FROM ITEMS WHERE TAV_POWER(X, 2) = 0.004900000000000001;
SET PLAN OFF;
