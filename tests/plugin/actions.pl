# Actions for the plug-in's tests: one subroutine per kind of result.
use strict;
use warnings;

# 100 per argument plus the length of the first one; 0 without arguments.
sub notify { return @_ ? 100 * scalar(@_) + length($_[0]) : 0 }

sub half     { return '42abc' }
sub nothing  { return undef }
sub word     { return 'abc' }
sub negative { return -5 }
sub huge     { return 2**40 }
sub tiny     { return -2**40 }

# Numbers beyond the 32-bit result, as floats, unsigned integers and text.
sub float_big    { return 1e19 }
sub float_huge   { return 1e20 }
sub infinite     { return 9**9**9 }
sub minus_inf    { return -9**9**9 }
sub not_a_number { return 9**9**9 / 9**9**9 }
sub nan_text     { return 'nan' }
sub uv_max       { return 18446744073709551615 }
sub uv_max_text  { return '18446744073709551615' }
sub int_max_plus { return 2147483648 }
sub int_min_less { return -2147483649 }
sub float_top    { return 2147483647.9 }
sub float_bottom { return -2147483648.9 }
sub minus_half   { return -0.5 }

sub boom    { die "boom\n" }
sub boom_at { die "boom" }
sub long_death { die(('x' x 1000) . "\n") }

sub quit      { exit 3 }
sub core_quit { CORE::exit(5) }
sub quit_deep { my @sorted = eval { sort { exit 4 } 3, 1, 2 }; return 1 }

# Returns twice its argument; dies when it finds itself entered twice.
my $busy = 0;
sub twice {
    die "entered twice\n" if $busy++;
    my $sum = 0;
    $sum += $_ for 1 .. 200;
    $busy = 0;
    return 2 * $_[0];
}

# The engine's locale must not leak into Perl's numbers, nor Perl's into the engine.
sub number_text { return sprintf('%.1f', 2.5) eq '2.5' ? 1 : 0 }
sub set_locale  { require POSIX; return defined POSIX::setlocale(POSIX::LC_ALL(), 'C.UTF-8') ? 1 : 0 }

1;
