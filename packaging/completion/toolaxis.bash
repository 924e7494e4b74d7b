# bash completion for toolaxis: subcommands, their options, file names
# where a file is asked, and the machine ids the command itself knows.
_toolaxis()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local sub="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in
            machines|forward|inverse|check|verify|post) sub=$word; break ;;
        esac
    done
    local common="-m --machine --machines --threads --help"
    local rows="$common --tool-length --origin --digits --format"
    local -a options
    case $sub in
        "") options=(machines forward inverse check verify post --help --version) ;;
        machines) options=(--machines --show --check --ids --help) ;;
        forward) options=($rows) ;;
        inverse) options=($rows --from) ;;
        check) options=($common --from --max-step --plan --csv --plot --digits --tool-length --origin --units
                        --tolerance --tcp --linearize --input --dialect) ;;
        verify) options=($common --tool-length --origin --tolerance --angle-tolerance --dialect --tcp) ;;
        post) options=($common -o --output --dialect --tcp --tool-length --origin --units --tolerance --angle-tolerance --decimals --feed
                       --retract --from --max-step --program --circle) ;;
    esac
    case $prev in
        -m|--machine|--show)
            # The ids and aliases, machine files of the folders too; and
            # paths, for a machine file named by its path.
            local folders=() n
            for ((n = 1; n < COMP_CWORD - 1; ++n)); do
                [ "${COMP_WORDS[n]}" = --machines ] && folders+=(--machines "${COMP_WORDS[n+1]}")
            done
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" machines --ids "${folders[@]}" 2>/dev/null)" -- "$cur")
                       $(compgen -f -X '!*.toml' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        --machines) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --check) COMPREPLY=($(compgen -f -X '!*.toml' -- "$cur") $(compgen -d -- "$cur")); return ;;
        --csv|--linearize|-o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --plot) COMPREPLY=($(compgen -f -X '!*.svg' -- "$cur") $(compgen -d -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "csv jsonl" -- "$cur")); return ;;
        --units) COMPREPLY=($(compgen -W "mm inch" -- "$cur")); return ;;
        --from|--origin|--digits|--max-step|--tool-length|--tolerance) return ;;
    esac
    if [[ $cur == -* || -z $sub ]]; then
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur")) # rows or CL files
    fi
}
complete -o filenames -F _toolaxis toolaxis
