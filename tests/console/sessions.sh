#!/usr/bin/env bash
# Scripted sessions with toolaxis-console through a pipe: input lines in,
# UTF-8 output compared with what a person would see, written out by hand.
set -uo pipefail
console=$1
version=$2
failed=0
console_args=()

RULE=$'\n#============================================================\n'
HEADER=$'\n Релиз Unigraphics - toolaxis-console \n Дата: DATE\n \n#============================================================\n toolaxis '"$version"$' - расчет направляющих косинусов оси инструмента\n Расчет i,j,k - по заданным углам A,B,C'"$RULE"
MENU=$'\n\nВыберите кинематическую схему.....
  1* MA655c5,ФП14V7,FSQV80KR - оси A,B
  2  DMU-50eV оси B(стол),C(стол)
  3  DMU-125PA оси A(голова),C(стол)
  4  DMU-125PB оси B(голова),C(стол)
  5  DMU-200PB оси B(голова),C(стол)
  6  RFP-6K оси A(голова),C(голова)
  7  NC-1325IP оси B(голова),C(голова)
  8  Variaxis 630-5x оси A(стол),C(стол)
  9  Сферические (r,f,t) -> (i,j,k)
Choice [1-9, Enter = 1, b = back, q = cancel]: '
SCREEN3="$RULE"$'\t\tDMU-125PA оси A(голова),C(стол)'"$RULE"
SCREEN1="$RULE"$'\t\tMA655c5,ФП14V7,FSQV80KR - оси A,B (голова)'"$RULE"
ASK=$'2 values [Enter = keep, b = back, q = cancel]: '
dialog() { # dialog LABEL1 VALUE1 LABEL2 VALUE2
  printf '\nВведите углы для получения (i,j,k)\n  %s %s\n  %s %s\n%s' "$1" "$2" "$3" "$4" "$ASK"
}
TYPICAL_PASS=$'\n Углы:.........\n A= -30.000 \n C= 90.000 \n Направляющие косинусы:.........\n i=-0.50000 \n j=0.00000 \n k=0.86603 \n '
CLOSING="$RULE"'$$' # then the console's own last line feed
AGAIN=': type 2 angles in degrees on one line, like "-30 90"'

session() { # session NAME INPUT EXPECTED
  local got
  got=$(printf '%s' "$2" | "$console" "${console_args[@]}" 2>&1; echo "exit $?")
  got=$(sed -E 's/Дата: [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$/Дата: DATE/' <<<"$got")
  if [ "$got" == "$3"$'\nexit 0' ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    diff <(printf '%s\n' "$3" "exit 0") <(printf '%s\n' "$got") | head -20
    failed=1
  fi
}

session "typical run" $'3\n-30 90\nq\nq\n' \
  "$HEADER$MENU"$'3\n'"$SCREEN3$(dialog 'angle A=' 0 'angle C=' 0)"$'-30 90\n'"$TYPICAL_PASS$(dialog 'angle A=' -30 'angle C=' 90)"$'q\n'"$MENU"$'q\n'"$CLOSING"

session "back at the menu ends the run" $'b\n' "$HEADER$MENU"$'b\n'"$CLOSING"

session "Enter keeps the values; b goes back" $'3\n-30 90\n\nb\nq\n' \
  "$HEADER$MENU"$'3\n'"$SCREEN3$(dialog 'angle A=' 0 'angle C=' 0)"$'-30 90\n'"$TYPICAL_PASS$(dialog 'angle A=' -30 'angle C=' 90)"$'\n'"$TYPICAL_PASS$(dialog 'angle A=' -30 'angle C=' 90)"$'b\n'"$MENU"$'q\n'"$CLOSING"

session "Enter at the menu picks the default" $'\n\nq\n' \
  "$HEADER$MENU"$'\n'"$SCREEN1$(dialog 'angle A=' 0 'angle B=' 0)"$'\n\n Углы:.........\n A= 0.000 \n B= 0.000 \n Направляющие косинусы:.........\n i=0.00000 \n j=-0.00000 \n k=1.00000 \n '"$(dialog 'angle A=' 0 'angle B=' 0)"$'q\n'"$MENU"$'\n'"$CLOSING"

session "bad replies are explained and asked again" $'x\n0\n10\n3\nabc 1\n12abc 5\n1\n1 2 3\n1e999 0\n0 inf\nnan 0\n-30,5 90\nq\nq\n' \
  "$HEADER$MENU"$'x\n"x" is not a choice: type 1 to 9, Enter for the marked one, b to go back or q to cancel\nChoice [1-9, Enter = 1, b = back, q = cancel]: 0\n"0" is not a choice: type 1 to 9, Enter for the marked one, b to go back or q to cancel\nChoice [1-9, Enter = 1, b = back, q = cancel]: 10\n"10" is not a choice: type 1 to 9, Enter for the marked one, b to go back or q to cancel\nChoice [1-9, Enter = 1, b = back, q = cancel]: 3\n'"$SCREEN3$(dialog 'angle A=' 0 'angle C=' 0)"$'abc 1\n"abc" is not a number'"$AGAIN"$'\n'"$ASK"$'12abc 5\n"12abc" has something after the number'"$AGAIN"$'\n'"$ASK"$'1\n2 values are needed, not 1'"$AGAIN"$'\n'"$ASK"$'1 2 3\n2 values are needed, not 3'"$AGAIN"$'\n'"$ASK"$'1e999 0\n"1e999" is outside the range of a double'"$AGAIN"$'\n'"$ASK"$'0 inf\n"inf" is not a finite number'"$AGAIN"$'\n'"$ASK"$'nan 0\n"nan" is not a finite number'"$AGAIN"$'\n'"$ASK"$'-30,5 90\n\n Углы:.........\n A= -30.500 \n C= 90.000 \n Направляющие косинусы:.........\n i=-0.50754 \n j=0.00000 \n k=0.86163 \n '"$(dialog 'angle A=' -30.5 'angle C=' 90)"$'q\n'"$MENU"$'q\n'"$CLOSING"

session "end of input in the value dialog, then in the menu" $'3\n' \
  "$HEADER$MENU"$'3\n'"$SCREEN3$(dialog 'angle A=' 0 'angle C=' 0)"$'\n'"$MENU"$'\n'"$CLOSING"

session "end of input at once" '' "$HEADER$MENU"$'\n'"$CLOSING"

# The inverse user function: three values on the value line.
INVERSE_HEADER=$'\n Релиз Unigraphics - toolaxis-console \n Дата: DATE\n \n#============================================================\n toolaxis '"$version"$' - расчет углов осей по направлению оси инструмента\n Расчет углов осей - по заданным i,j,k'"$RULE"
INVERSE_MENU="${MENU/Сферические (r,f,t) -> (i,j,k)/Сферические (i,j,k) -> (f,t)}"
ASK3=$'3 values [Enter = keep, b = back, q = cancel]: '
ijk() { # ijk I J K
  printf '\nВведите направляющие косинусы (i,j,k)\n  i= %s\n  j= %s\n  k= %s\n%s' "$1" "$2" "$3" "$ASK3"
}
library=$(dirname "$console")/libtoolaxis_inverse.so
session_inverse() { # like session, with the inverse library
  console_args=(--library "$library")
  session "$@"
  console_args=()
}
session_inverse "inverse: a pass, a bad reply, back" $'3\n-0.5 0 0.866\n1 2\nb\nq\n' \
  "$INVERSE_HEADER$INVERSE_MENU"$'3\n'"$SCREEN3$(ijk 0 0 1)"$'-0.5 0 0.866\n\n Направляющие косинусы:.........\n i=-0.50001 \n j=0.00000 \n k=0.86602 \n Углы:.........\n A= -30.001 \n C= 90.000 \n Другие решения в пределах хода осей:.........\n A= -30.001 \n C= -270.000 \n '"$(ijk -0.5 0 0.866)"$'1 2\n3 values are needed, not 2: type i j k on one line, like "-0.5 0 0.866"\n'"$ASK3"$'b\n'"$INVERSE_MENU"$'q\n'"$CLOSING"

# Wrong library paths and arguments: a clear line, exit code 2.
for args in "--library /nonexistent/libtoolaxis.so" "--library /etc/hostname" "--library" "--bogus"; do
  out=$("$console" $args 2>&1 </dev/null); rc=$?
  if [ $rc -eq 2 ] && [[ "$out" == "toolaxis-console: "* ]]; then
    echo "ok   $args: $(head -1 <<<"$out")"
  else
    echo "FAIL $args (exit $rc): $out"; failed=1
  fi
done
"$console" --help | grep -q -- '--library PATH' && echo "ok   --help" || { echo "FAIL --help"; failed=1; }
exit $failed
