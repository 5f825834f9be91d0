-- charset: WIN1252
-- The check script in a WIN1252 database and connection: the same checks
-- pass as in UTF8.
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
INPUT '@VERIFY@';
