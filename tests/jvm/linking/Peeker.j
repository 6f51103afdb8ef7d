; Each instruction names one member reference that the tests resolve from this class's pool.
.class public k/Peeker
.super java/lang/Object
.method public static refs(Lk/Holder;)V
  .limit stack 16
  .limit locals 1
  aload_0
  getfield k/Holder/secret I
  aload_0
  getfield k/Holder/open I
  aload_0
  getfield k/Holder/nothere I
  getstatic k/Holder/SHARED I
  aload_0
  invokevirtual k/Holder/hidden()V
  aload_0
  invokevirtual k/Holder/nothere()V
  aload_0
  invokevirtual k/Holder/run()V
  new k/Holder
  iconst_1
  invokespecial k/Holder/<init>(I)V
  aload_0
  invokevirtual k/Iface/run()V
  aload_0
  invokeinterface k/Holder/run()V 1
  aload_0
  invokeinterface k/SubIface/size()I 1
  aload_0
  invokeinterface k/Iface/hashCode()I 1
  return
.end method
