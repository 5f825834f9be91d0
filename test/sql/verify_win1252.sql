-- charset: WIN1252
-- The check script in a WIN1252 database and connection: the same checks
-- pass as in UTF8.
INPUT '@VERIFY@';
