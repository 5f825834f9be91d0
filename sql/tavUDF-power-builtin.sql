/*
 * tavUDF-power-builtin.sql - opt-in: declares the descriptor power under the
 * name POWER.
 *
 * This REPLACES the server's built-in POWER in this database, for every
 * statement, view, procedure and trigger: for example POWER('abc', 2) then
 * gives NULL instead of a conversion error, and NaN or infinite results are
 * refused with "Invalid floating point value returned by UDF" where the
 * built-in raises its own error.
 *
 * It takes effect for what is compiled after it: statements prepared from
 * then on, and views, triggers, procedures, functions and computed columns
 * created or altered afterwards.  Objects that already exist keep calling
 * the built-in POWER (a view created before this script still raises the
 * conversion error), until they are altered or recreated.
 *
 * Undo with:  DROP EXTERNAL FUNCTION POWER;
 * which the server refuses ("cannot delete ... there are N dependencies")
 * once an object compiled after this script calls it: alter or drop those
 * objects first, then drop the function; recreated afterwards, they call
 * the built-in again.
 */
DECLARE EXTERNAL FUNCTION POWER
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
COMMIT;
