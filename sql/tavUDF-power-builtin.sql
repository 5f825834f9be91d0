/*
 * tavUDF-power-builtin.sql - opt-in: declares the descriptor power under the
 * name POWER.
 *
 * This REPLACES the server's built-in POWER in this database, for every
 * statement, view, procedure and trigger: for example POWER('abc', 2) then
 * gives NULL instead of a conversion error, and NaN or infinite results are
 * refused with "Invalid floating point value returned by UDF" where the
 * built-in raises its own error.  Undo with:  DROP EXTERNAL FUNCTION POWER;
 */
DECLARE EXTERNAL FUNCTION POWER
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
COMMIT;
