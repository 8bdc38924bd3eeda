# A Perl I/O layer whose POPPED method calls exit: Perl pops it while it
# destroys the interpreter, late, after every DESTROY has run.
package Quit;
sub PUSHED { return bless {}, $_[0] }
sub POPPED { exit 4 }
sub WRITE  { return length $_[1] }
sub FILL   { return undef }

package main;
open our $fh, '>:via(Quit)', '/dev/null' or die "no layer: $!\n";
sub ok { return 1 }
1;
