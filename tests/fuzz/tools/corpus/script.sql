SELECT 'a;b' FROM dummy; /* ; /* ; */ */ SELECT 2;
-- x;
BEGIN; "q;" ;