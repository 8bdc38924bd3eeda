# Objects whose DESTROY calls exit, and an END block that does, all run when
# the interpreter is destroyed (reload, unload).  Each writes a mark to
# $ENV{TAVIK_MARKS}.
use strict;
use warnings;

sub mark {
    open my $f, '>>', $ENV{TAVIK_MARKS} or return;
    print $f "$_[0]\n";
    close $f;
}

package Bomb {
    sub new { my ($class, $status) = @_; return bless { status => $status }, $class }
    sub DESTROY { main::mark("destroy $_[0]{status}"); exit $_[0]{status} }
}

our $global = Bomb->new(7);
our %table = (inner => Bomb->new(8));
my $lexical = Bomb->new(9);    # kept alive by ok()

END { mark('end, then exit'); exit 6 }
END { mark('end') }

sub ok { return $lexical->{status} }
1;
