import { Layers } from 'lucide-react';
import { useState } from 'react';
import { menuService, type AddonGroup, type AddonOption } from '@/data/menu/menu-service';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  FormDialog,
  FormField,
  Input,
  LabeledInput,
} from '@/ui';
import { CardListPage, useCreateAction, type CreateDialogProps } from '../card-list-page';
import type { MenuPageProps } from '../menu-page-props';

const price = (n: number) => `+₹${n.toFixed(2)}`;

/** Add-on customisation groups: one card per group and a dialog that creates one. */
export default function AddonGroupsPage(_props: MenuPageProps) {
  return (
    <CardListPage<AddonGroup>
      title="Add-on Customization Groups"
      description="Configure extra toppings, dip options, crust upgrades & portion rules."
      createLabel="Create Add-on Group"
      load={loadGroups}
      gridClassName="grid gap-4 md:grid-cols-2 xl:grid-cols-3"
      renderCard={(g) => (
        <Card key={g.id} data-testid="addon-group">
          <CardHeader className="flex-row items-center justify-between">
            <CardTitle className="flex items-center gap-2">
              <Layers className="size-4 text-muted-foreground" aria-hidden />
              {g.name}
            </CardTitle>
            <Badge variant="secondary">{`Min ${g.min_selection} | Max ${g.max_selection}`}</Badge>
          </CardHeader>
          <CardContent className="grid gap-1 text-sm">
            <div className="font-medium">{`Options (${g.options.length}):`}</div>
            {g.options.map((o) => (
              <div key={o.id} className="flex justify-between text-muted-foreground">
                <span>{o.name}</span>
                <span>{price(o.price)}</span>
              </div>
            ))}
          </CardContent>
        </Card>
      )}
      renderDialog={(props) => <CreateAddonGroupDialog {...props} />}
    />
  );
}

const loadGroups = () => menuService.getAddonGroups();

/**
 * The create dialog. It stays mounted, so the name and options typed are still there the next
 * time it opens; min and max are not checked against each other here (the service keeps a
 * maximum of 0 as 1).
 */
function CreateAddonGroupDialog(props: CreateDialogProps) {
  const [name, setName] = useState('');
  const [min, setMin] = useState('0');
  const [max, setMax] = useState('1');
  const [options, setOptions] = useState<AddonOption[]>(() => [
    { id: Date.now(), name: 'Extra Cheese', price: 60 },
  ]);
  const [optionName, setOptionName] = useState('');
  const [optionPrice, setOptionPrice] = useState('');
  const { busy, error, run } = useCreateAction(props);

  const addOption = () => {
    const trimmed = optionName.trim();
    if (!trimmed || optionPrice === '') return;
    const parsed = parseFloat(optionPrice);
    setOptions((list) => [
      ...list,
      { id: Date.now(), name: trimmed, price: Number.isNaN(parsed) ? 0 : parsed },
    ]);
    setOptionName('');
    setOptionPrice('');
  };

  const create = async () => {
    if (!name.trim()) return;
    await run(() =>
      menuService.createAddonGroup({
        name: name.trim(),
        min_selection: Number(min) || 0,
        max_selection: Number(max) || 0,
        options,
      }),
    );
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title=" Create Add-on Group"
      description="Add name, min/max bounds & inline options."
      submitLabel="Create Group"
      onSubmit={() => void create()}
      busy={busy}
      error={error}
    >
      <LabeledInput
        id="addon-group-name"
        label="Group Name *"
        placeholder="e.g. Extra Cheese & Dips"
        required
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <div className="grid grid-cols-2 gap-3">
        <LabeledInput
          id="addon-group-min"
          label="Min Selection"
          type="number"
          value={min}
          onChange={(e) => setMin(e.target.value)}
        />
        <LabeledInput
          id="addon-group-max"
          label="Max Selection"
          type="number"
          value={max}
          onChange={(e) => setMax(e.target.value)}
        />
      </div>
      <FormField label="Add Options">
        <div className="flex gap-2">
          <Input
            aria-label="Option Name"
            placeholder="Option Name"
            value={optionName}
            onChange={(e) => setOptionName(e.target.value)}
          />
          <Input
            aria-label="Price (₹)"
            placeholder="Price (₹)"
            type="number"
            className="w-28"
            value={optionPrice}
            onChange={(e) => setOptionPrice(e.target.value)}
          />
          <Button variant="outline" onClick={addOption}>
            Add
          </Button>
        </div>
        <ul className="grid gap-1 text-sm" aria-label="Options">
          {options.map((o) => (
            <li key={o.id} className="flex justify-between rounded-md bg-muted px-2 py-1">
              <span>{o.name}</span>
              <span>{price(o.price)}</span>
            </li>
          ))}
        </ul>
      </FormField>
    </FormDialog>
  );
}
