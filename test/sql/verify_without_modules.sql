-- The check script on a server that cannot load the module: its file is
-- not where the server loads it from (not copied, or another directory).
-- Each call is a FAIL line naming that cause, the routines' first line says
-- the module's version is unknown, and the script ends isql there.
-- isql exit status: 1, from the script's last statement, which fails.
-- @RESTART_WITHOUT_MODULES@
INPUT '@VERIFY@';
