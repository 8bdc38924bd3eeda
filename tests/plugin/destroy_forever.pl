# A DESTROY that calls exit and leaves a new object of its kind behind, for
# ever: destruction must still come to an end.
package Bomb;
sub new { return bless {}, shift }
sub DESTROY { push @main::more, Bomb->new; exit 3 }

package main;
our @more = (Bomb->new);
sub ok { return 1 }
1;
