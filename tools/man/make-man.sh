#!/bin/sh
# make-man.sh TOOL NAME VERSION SUMMARY OUT - writes the manual page OUT of
# the program TOOL (called NAME) from the help text the program prints:
# "TOOL --help" is the description; for zelex, each verb listed there adds
# a section with "TOOL help VERB".  The texts are set as they are printed
# (no filling), so the page and --help never differ.
set -eu
tool=$1 name=$2 version=$3 summary=$4 out=$5

# Help text as roff: backslashes written \e, a leading "." or "'" guarded.
roff() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

{
    upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
    printf '.TH %s 1 "" "%s %s" "User Commands"\n' "$upper" "$name" "$version"
    printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
    printf '.SH DESCRIPTION\n.nf\n'
    "$tool" --help | roff
    printf '.fi\n'
    if [ "$name" = zelex ]; then
        printf '.SH VERBS\n'
        for verb in $("$tool" --help | sed -n '/^verbs:$/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'); do
            printf '.SS %s\n.nf\n' "$verb"
            "$tool" help "$verb" | roff
            printf '.fi\n'
        done
        printf '.SH FILES\n.nf\n${XDG_DATA_HOME:-~/.local/share}/zelex/default.zrep   the default repository\n.fi\n'
        printf '.SH SEE ALSO\n.BR tavik-run (1)\n'
    else
        printf '.SH SEE ALSO\n.BR zelex (1)\n'
    fi
} > "$out.tmp"
mv "$out.tmp" "$out"
