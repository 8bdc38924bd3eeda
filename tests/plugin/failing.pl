# A script that fails at its top level; its END block marks each
# interpreter's destruction in $ENV{TAVIK_MARKS}.
END {
    open my $f, '>>', $ENV{TAVIK_MARKS} or return;
    print $f "end\n";
    close $f;
}
die "failed\n";
