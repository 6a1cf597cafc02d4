#!/bin/sh
# The camera's upload program, for the tests:
#   ftp_up.sh <host> <user> <password> <remote dir> <local dir> <file> <port> <extra>
# Sends <local dir>/<file> to ftp://<host>:<port>/<remote dir>/<file> with curl;
# the password reaches curl on its standard input, not its command line.
umask 077  # the record below holds the password
host=$1 user=$2 pass=$3 rdir=$4 ldir=$5 file=$6 port=$7
esc() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
printf '%s\037' "$@" >> /tmp/ftp_up.calls; echo >> /tmp/ftp_up.calls
printf 'user = "%s:%s"\n' "$(esc "$user")" "$(esc "$pass")" |
    curl -sS -K - --ftp-create-dirs --max-time 20 -T "$ldir/$file" "ftp://$host:$port/$rdir/"
