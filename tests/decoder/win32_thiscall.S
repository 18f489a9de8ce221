/* A call into an object's virtual slot the way the platform's own compiler
   makes it, independent of g++'s member-call code:
     uint32_t msvc_thiscall(void* self, unsigned slot, const uint32_t* args,
                            unsigned count, int32_t* stackLeft);
   The arguments are pushed right to left, `this` goes in ECX, the call goes
   through [vptr + 4 * slot], and the callee must pop its arguments:
   *stackLeft receives how many bytes it left on the stack (0 when it did). */
        .text
        .globl  _msvc_thiscall
_msvc_thiscall:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %edi          /* stack before the arguments */
        movl    16(%ebp), %esi      /* args */
        movl    20(%ebp), %ecx      /* count */
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%esi,%ecx,4)
        jmp     1b
2:      movl    8(%ebp), %ecx       /* this */
        movl    (%ecx), %eax        /* vptr */
        movl    12(%ebp), %edx      /* slot */
        call    *(%eax,%edx,4)
        movl    %edi, %edx
        subl    %esp, %edx          /* bytes the callee left behind */
        movl    %edi, %esp
        movl    24(%ebp), %ecx
        movl    %edx, (%ecx)
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
