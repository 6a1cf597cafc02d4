#!/bin/sh
# The camera's mail program, for the tests: key=value arguments
# (server_name, server_port, mode, authentication, user_name, user_pwd,
# mail_subject, mail_content, attachments, mail_from, mail_to, mail_cc);
# sends one MIME mail with the attachment through curl's SMTP.
for a in "$@"; do
    case $a in
    server_name=*) server=${a#*=} ;;
    server_port=*) port=${a#*=} ;;
    mode=*) mode=${a#*=} ;;
    user_name=*) user=${a#*=} ;;
    user_pwd=*) pwd=${a#*=} ;;
    mail_subject=*) subject=${a#*=} ;;
    mail_content=*) content=${a#*=} ;;
    attachments=*) attach=${a#*=} ;;
    mail_from=*) from=${a#*=} ;;
    mail_to=*) to=${a#*=} ;;
    mail_cc=*) cc=${a#*=} ;;
    esac
done
set --
scheme=smtp
[ "${mode:-0}" = 1 ] && scheme=smtps
[ "${mode:-0}" = 2 ] && set -- --ssl-reqd
for r in $(printf '%s' "$to,${cc:-}" | tr ',;' '  '); do set -- "$@" --mail-rcpt "$r"; done
body=$(mktemp)
printf '%s' "$content" > "$body"
esc() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
{
    [ -n "${user:-}" ] && printf 'user = "%s:%s"\n' "$(esc "$user")" "$(esc "$pwd")"
    printf 'header = "Subject: %s"\n' "$(esc "$subject")"
    printf 'header = "From: %s"\n' "$(esc "$from")"
    printf 'header = "To: %s"\n' "$(esc "$to")"
    [ -n "${cc:-}" ] && printf 'header = "Cc: %s"\n' "$(esc "$cc")"
} | curl -sS -K - --max-time 60 --url "$scheme://$server:$port" --mail-from "$from" "$@" \
    -F "=<$body;type=text/plain;charset=utf-8" -F "=@$attach;encoder=base64"
rc=$?
rm -f "$body"
exit $rc
