-- The check script of the module, as a DBA runs it after the declarations,
-- here inside a read-only transaction: it reads only, and every check passes.
-- isql exit status: 0, as nothing failed.
SET TRANSACTION READ ONLY;
INPUT '@VERIFY@';
ROLLBACK;
