SELECT a /* outer /* inner */ still comment */ FROM t -- line
 // another
