# An action that forks: the child ends with exit, the parent waits for it and
# returns the child's exit status.  The child writes to $ENV{TAVIK_MARKS}
# without closing the file: its exit must flush it, and its END block runs.
use strict;
use warnings;

our $child_out;

sub fork_exit {
    my ($status) = @_;
    my $pid = fork;
    die "fork: $!\n" unless defined $pid;
    if ($pid == 0) {
        open $child_out, '>>', $ENV{TAVIK_MARKS} or exit 90;
        print $child_out "child\n";
        exit $status;
    }
    waitpid($pid, 0);
    return $? >> 8;
}

sub quit { exit 3 }
sub ok   { return 7 }

END { print $child_out "end\n" if $child_out }
1;
