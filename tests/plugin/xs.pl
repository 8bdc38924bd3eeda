# A script whose modules have compiled (XS) parts.
use strict;
use warnings;
use POSIX qw(floor);
use List::Util qw(sum max);
use Storable qw(dclone);
use Fcntl qw(O_RDONLY);

sub xs {
    my $copy = dclone({ values => [1.5, 2.5, 3.7] });
    return floor(sum(@{ $copy->{values} })) + max(0, O_RDONLY);
}

# Loads a compiled module at run time, from the action.
sub xs_late {
    require Digest::MD5;
    return length(Digest::MD5::md5_hex($_[0] // ''));
}
1;
